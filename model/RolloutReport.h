#pragma once

#include <QByteArray>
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
// What goes in never holds a secret: the names of the keys written, not their values,
// and a digest of the configuration read back with the secrets left out.
class RolloutReport
{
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

    static const QStringList& columns();
    static QString resultName(Result result);

    // Reads the report when it exists (it must be one of these), or readies a new one;
    // false with the reason in English.
    bool open(const QString& fileName, QString& why);
    // Whether an earlier row names the router as configured or unchanged.
    bool isDone(const QString& serialNumber) const;
    int rowsRead() const { return rowsRead_; }

    // Adds the row and writes the file; false with the reason in English.
    bool append(const Row& row, QString& why);
    // The row as the file holds it: a CSV record ending in CRLF, what the router said of
    // itself made visible (OutsideText). The header is CsvTable::record(columns()).
    static QString line(const Row& row);

    // SHA-256 (hex) of a configuration as the router sent it, the secrets left out: its
    // pairs in ascending key order, each "key=value" and a line feed, in UTF-8. kesp-cli
    // get --digest prints the same for a router read later.
    static QString digest(QStringView payload);

private:
    QString fileName_;
    QByteArray contents_;
    QSet<QString> done_;
    int rowsRead_ = 0;
};
