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
};
