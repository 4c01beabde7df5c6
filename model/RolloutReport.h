#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// The record of a roll-out: a CSV file, one row per router taken, with what was done to
// it. Created with its header when new; a resumed roll-out reads it back to know which
// routers are done. Each row is in the file before the next router is taken: the file
// is replaced whole after each row (OutputFile), so a crash leaves the rows so far and
// never half a row, and it is never written through a symbolic link.
//
// What a router or a file said goes in as text a spreadsheet shows as it is, never as a
// formula or a number (CsvTable::guarded()); the program's own numbers (rssi) stay
// numbers. A report keeps the separator it was begun with.
//
// What goes in never holds a secret: the names of the keys written, not their values,
// and a digest of the configuration read back with the secrets left out.
class RolloutReport
{
    Q_DECLARE_TR_FUNCTIONS(RolloutReport)

public:
    enum class Result { Configured, Unchanged, Refused, Failed, Skipped };

    struct Row
    {
        QDateTime time;
        QString serialNumber;
        QString model;
        QString firmwareRevision;
        Result result = Result::Failed;
        QString reason;
        QStringList keysWritten;
        QString rssi;
        QString configurationSha256;
    };

    // Why a report cannot be read or written.
    struct Refusal
    {
        enum class Problem { None, SymbolicLink, CannotRead, NotAReport, CannotWrite };
        Problem problem = Problem::None;
        QString fileName;
        // CannotRead, CannotWrite: the reason in English.
        QString detail;
    };
    // In English for kesp-cli (text()) and in German for the window (sentence()).
    static QString text(const Refusal& refusal);
    static QString sentence(const Refusal& refusal);

    static const QStringList& columns();
    // The result as the report writes it (English), and as the window says it (German).
    static QString resultName(Result result);
    static QString resultWord(Result result);

    // How a new report is written; one that exists keeps its own separator and byte
    // order mark.
    struct NewFile
    {
        // ';' for German spreadsheets, which is what a units table written by one has.
        QChar separator = QLatin1Char(',');
        // For spreadsheets on Windows, which take a file without one for their own
        // code page.
        bool byteOrderMark = false;
    };

    // Reads the report when it exists (it must be one of these), or readies a new one.
    bool open(const QString& fileName, Refusal& refusal, const NewFile& newFile);
    bool open(const QString& fileName, Refusal& refusal);
    QChar separator() const { return separator_; }
    // Whether an earlier row names the router as configured or unchanged.
    bool isDone(const QString& serialNumber) const;
    // The routers done, as the report shows their serial numbers, in the order of the
    // rows that made them so.
    const QStringList& doneInOrder() const { return doneOrder_; }
    int rowsRead() const { return rowsRead_; }

    // Adds the row and writes the file.
    bool append(const Row& row, Refusal& refusal);
    // The row as the file holds it: a CSV record ending in CRLF, what the router said of
    // itself made visible (OutsideText) and guarded. The header is
    // CsvTable::record(columns(), separator).
    static QString line(const Row& row, QChar separator = QLatin1Char(','));

    // SHA-256 (hex) of a configuration as the router sent it, the secrets left out: its
    // pairs in ascending key order, each "key=value" and a line feed, in UTF-8. kesp-cli
    // get --digest prints the same for a router read later.
    static QString digest(QStringView payload);

private:
    void markDone(const QString& shownSerial, bool done);

    QString fileName_;
    QChar separator_ = QLatin1Char(',');
    QByteArray contents_;
    QSet<QString> done_;
    QStringList doneOrder_;
    int rowsRead_ = 0;
};
