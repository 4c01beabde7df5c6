#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

// Comma-separated values as RFC 4180 has them and spreadsheets write them: fields in
// double quotes may hold the separator, line breaks and doubled quotes; lines end with
// CRLF or LF. German spreadsheets separate with a semicolon, so the separator is the
// one the header line uses.
class CsvTable
{
public:
    struct Problem
    {
        // The record (1 = the header) where reading stopped.
        int record = 0;
        QString what;
    };

    // ';' when the first line (outside quotes) holds a semicolon and no comma, else ','.
    static QChar separatorOf(QStringView text);

    // Every record, the last line's ending optional. Nothing when a quoted field does
    // not end or a quote stands inside an unquoted field.
    static std::optional<std::vector<QStringList>> parse(QStringView text, QChar separator, Problem& problem);

    // A field as written: quoted when it holds the separator, a quote, a line break or
    // leading or trailing white space.
    static QString field(const QString& value, QChar separator = QLatin1Char(','));
    static QString record(const QStringList& values, QChar separator = QLatin1Char(','));

    // A cell whose text comes from outside the program (a router, a file), so that a
    // spreadsheet opening the file shows that text and does nothing else with it. Text
    // that begins with '=', '+', '-' or '@' would be a formula to it, and a leading tab
    // or carriage return is dropped by some before they look for one; a run of more
    // than 11 digits turns into a number shown with fewer digits (and saved that way),
    // one with a leading zero loses the zero. Such text is written after an apostrophe,
    // which marks text to a spreadsheet. So is text that begins with an apostrophe
    // itself, so that unguarded() takes off exactly the one that was added.
    static QString guarded(const QString& text);
    // The text guarded() was given.
    static QString unguarded(const QString& cell);

    // What spreadsheets on Windows need at the start of a file to read it as UTF-8.
    static constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
};
