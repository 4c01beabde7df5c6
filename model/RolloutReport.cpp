#include "model/RolloutReport.h"

#include "model/ConfigurationFile.h"
#include "model/ConfigurationPayload.h"
#include "model/ConfigurationRules.h"
#include "model/CsvTable.h"
#include "model/InputFile.h"
#include "model/OutputFile.h"
#include "model/OutsideText.h"

#include <QCryptographicHash>
#include <QFileInfo>

const QStringList& RolloutReport::columns()
{
    static const QStringList names{
        QStringLiteral("time"),          QStringLiteral("serialNumber"), QStringLiteral("model"),
        QStringLiteral("firmwareRevision"), QStringLiteral("result"),    QStringLiteral("reason"),
        QStringLiteral("keysWritten"),   QStringLiteral("rssi"),         QStringLiteral("configurationSha256"),
    };
    return names;
}

QString RolloutReport::resultName(Result result)
{
    switch (result) {
    case Result::Configured:
        return QStringLiteral("configured");
    case Result::Unchanged:
        return QStringLiteral("unchanged");
    case Result::Refused:
        return QStringLiteral("refused");
    case Result::Failed:
        return QStringLiteral("failed");
    case Result::Skipped:
        return QStringLiteral("skipped");
    }
    return {};
}

bool RolloutReport::open(const QString& fileName, QString& why)
{
    fileName_ = fileName;
    done_.clear();
    rowsRead_ = 0;
    const QFileInfo info(fileName);
    if (info.isSymLink()) {
        why = OutputFile::describe(fileName, {OutputFile::Problem::SymbolicLink, {}});
        return false;
    }
    const QString header = CsvTable::record(columns());
    if (!info.exists()) {
        contents_ = header.toUtf8();
        return true;
    }
    InputFile::Refusal reading;
    const auto bytes = InputFile::read(fileName, ConfigurationFile::largestFile, reading);
    if (!bytes) {
        why = OutsideText::visible(fileName) + QStringLiteral(": ") + InputFile::describe(reading);
        return false;
    }
    CsvTable::Problem problem;
    const auto records = CsvTable::parse(QString::fromUtf8(*bytes), QLatin1Char(','), problem);
    if (!records || records->empty() || records->front() != columns()) {
        why = QStringLiteral("%1 is not a roll-out report; give a new file or a report of an earlier roll-out")
                  .arg(OutsideText::visible(fileName));
        return false;
    }
    const int serialColumn = int(columns().indexOf(QStringLiteral("serialNumber")));
    const int resultColumn = int(columns().indexOf(QStringLiteral("result")));
    for (std::size_t index = 1; index < records->size(); ++index) {
        const QStringList& record = (*records)[index];
        if (record.size() != columns().size())
            continue;
        ++rowsRead_;
        const QString result = record[resultColumn];
        if (result == resultName(Result::Configured) || result == resultName(Result::Unchanged))
            done_.insert(record[serialColumn]);
        else
            done_.remove(record[serialColumn]); // a later failure counts
    }
    contents_ = *bytes;
    if (!contents_.isEmpty() && !contents_.endsWith('\n'))
        contents_ += "\r\n";
    return true;
}

bool RolloutReport::isDone(const QString& serialNumber) const
{
    // The report holds the serial number as it was shown.
    return done_.contains(OutsideText::visible(serialNumber));
}

QString RolloutReport::line(const Row& row)
{
    // Whatever the router said of itself is shown as text, never as control characters.
    return CsvTable::record({
        row.time.toUTC().toString(Qt::ISODate),
        OutsideText::visible(row.serialNumber),
        OutsideText::visible(row.model),
        OutsideText::visible(row.firmwareRevision),
        resultName(row.result),
        row.reason,
        row.keysWritten.join(QLatin1Char(' ')),
        OutsideText::visible(row.rssi),
        row.configurationSha256,
    });
}

bool RolloutReport::append(const Row& row, QString& why)
{
    const QByteArray line = RolloutReport::line(row).toUtf8();
    OutputFile::Refusal refusal;
    if (!OutputFile::write(fileName_, contents_ + line, false, refusal)) {
        why = OutputFile::describe(fileName_, refusal);
        return false;
    }
    contents_ += line;
    if (row.result == Result::Configured || row.result == Result::Unchanged)
        done_.insert(OutsideText::visible(row.serialNumber));
    return true;
}

QString RolloutReport::digest(QStringView payload)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const ConfigurationPayload::Pair& pair : ConfigurationPayload::sortedPairs(payload)) {
        if (ConfigurationRules::isSecret(pair.key))
            continue;
        hash.addData(pair.key.toUtf8());
        hash.addData(QByteArrayLiteral("="));
        hash.addData(pair.value.toUtf8());
        hash.addData(QByteArrayLiteral("\n"));
    }
    return QString::fromLatin1(hash.result().toHex());
}
