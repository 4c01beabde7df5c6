/*
 * Keeps a roll-out report as CSV bytes in memory (contents_) and on disk, and tracks which serial
 * numbers count as done. open() must come first: it resets all state, then either readies a header
 * for a new file or parses an existing report to fill done_, doneOrder_ and rowsRead_. After that,
 * each append() writes contents_ plus the new line as the whole file, and only on success grows
 * contents_ and marks the router done. line() formats one row, and digest() hashes a configuration
 * without its secrets.
 */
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

// This order is both the header and the index source for open(), which demands an exact header
// match, so renaming or reordering a column turns earlier reports into NotAReport.
const QStringList& RolloutReport::columns()
{
    static const QStringList names{
        QStringLiteral("time"),          QStringLiteral("serialNumber"), QStringLiteral("model"),
        QStringLiteral("firmwareRevision"), QStringLiteral("result"),    QStringLiteral("reason"),
        QStringLiteral("keysWritten"),   QStringLiteral("rssi"),         QStringLiteral("configurationSha256"),
    };
    return names;
}

// These words are written into the file and compared in open(), so changing one stops existing
// reports from resuming. The trailing empty return covers a value outside the enum.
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

// Display only: these words are never written to or read from the report.
QString RolloutReport::resultWord(Result result)
{
    switch (result) {
    case Result::Configured:
        return tr("konfiguriert");
    case Result::Unchanged:
        return tr("unverändert");
    case Result::Refused:
        return tr("abgelehnt");
    case Result::Failed:
        return tr("fehlgeschlagen");
    case Result::Skipped:
        return tr("übersprungen");
    }
    return {};
}

// SymbolicLink and CannotWrite are worded by OutputFile::text from the raw file name, the other
// cases by the visible name, and only CannotRead carries the detail.
QString RolloutReport::text(const Refusal& refusal)
{
    using Problem = Refusal::Problem;
    const QString name = OutsideText::visible(refusal.fileName);
    switch (refusal.problem) {
    case Problem::None:
        return {};
    case Problem::SymbolicLink:
        return OutputFile::text(refusal.fileName, {OutputFile::Problem::SymbolicLink, {}});
    case Problem::CannotRead:
        return name + QStringLiteral(": ") + refusal.detail;
    case Problem::NotAReport:
        return QStringLiteral("%1 is not a roll-out report; give a new file or a report of an earlier roll-out")
            .arg(name);
    case Problem::CannotWrite:
        return OutputFile::text(refusal.fileName, {OutputFile::Problem::CannotWrite, refusal.detail});
    }
    return {};
}

// German counterpart of text(), which leaves out the detail.
QString RolloutReport::sentence(const Refusal& refusal)
{
    using Problem = Refusal::Problem;
    const QString name = OutsideText::visible(refusal.fileName);
    switch (refusal.problem) {
    case Problem::None:
        return {};
    case Problem::SymbolicLink:
        return tr("%1 ist eine symbolische Verknüpfung; wählen Sie die Datei selbst.").arg(name);
    case Problem::CannotRead:
        return tr("%1 kann nicht gelesen werden.").arg(name);
    case Problem::NotAReport:
        return tr("%1 ist kein Bericht einer Serienkonfiguration; wählen Sie eine neue Datei oder den Bericht "
                  "einer früheren.")
            .arg(name);
    case Problem::CannotWrite:
        return tr("%1 kann nicht geschrieben werden.").arg(name);
    }
    return {};
}

// State is reset before any check, so a refused open leaves nothing from a previously opened
// report. The link is refused before exists() is asked, so a link whose target is missing is never
// taken for a new file.
bool RolloutReport::open(const QString& fileName, Refusal& refusal, const NewFile& newFile)
{
    using Problem = Refusal::Problem;
    fileName_ = fileName;
    separator_ = newFile.separator;
    done_.clear();
    doneOrder_.clear();
    rowsRead_ = 0;
    refusal = {Problem::None, fileName, {}};
    const QFileInfo info(fileName);
    if (info.isSymLink()) {
        refusal.problem = Problem::SymbolicLink;
        return false;
    }
    if (!info.exists()) {
        // A new report lives only in memory until the first append() writes it.
        contents_ = newFile.byteOrderMark ? QByteArray(CsvTable::byteOrderMark) : QByteArray();
        contents_ += CsvTable::record(columns(), separator_).toUtf8();
        return true;
    }
    InputFile::Refusal reading;
    // Reading is capped at ConfigurationFile::largestFile; a larger or unreadable file becomes
    // CannotRead with InputFile's reason.
    const auto bytes = InputFile::read(fileName, ConfigurationFile::largestFile, reading);
    if (!bytes) {
        refusal.problem = Problem::CannotRead;
        refusal.detail = InputFile::text(reading);
        return false;
    }
    // The byte order mark is stripped only for parsing; contents_ keeps the original bytes, so a
    // report that had one keeps it.
    QByteArray utf8 = *bytes;
    if (utf8.startsWith(CsvTable::byteOrderMark))
        utf8.remove(0, int(qstrlen(CsvTable::byteOrderMark)));
    const QString text = QString::fromUtf8(utf8);
    // The header names no column with a comma or a semicolon in it, so its line tells.
    separator_ = CsvTable::separatorOf(text);
    CsvTable::Problem problem;
    const auto records = CsvTable::parse(text, separator_, problem);
    // A parse failure, an empty file and a differing header all count as NotAReport.
    if (!records || records->empty() || records->front() != columns()) {
        refusal.problem = Problem::NotAReport;
        return false;
    }
    const int serialColumn = int(columns().indexOf(QStringLiteral("serialNumber")));
    const int resultColumn = int(columns().indexOf(QStringLiteral("result")));
    for (std::size_t index = 1; index < records->size(); ++index) {
        const QStringList& record = (*records)[index];
        // Rows with the wrong field count are skipped and are not counted in rowsRead_.
        if (record.size() != columns().size())
            continue;
        ++rowsRead_;
        // Example: serial A configured in row 2 and failed in row 5 ends with markDone(A, false),
        // so it leaves done_ and doneOrder_ and is taken again. The serial is unguarded back to
        // its visible form, which is what isDone() looks up.
        const QString result = record[resultColumn];
        // a later failure counts
        markDone(CsvTable::unguarded(record[serialColumn]),
                 result == resultName(Result::Configured) || result == resultName(Result::Unchanged));
    }
    contents_ = *bytes;
    // Without this, the first appended row would join the file's last line.
    if (!contents_.isEmpty() && !contents_.endsWith('\n'))
        contents_ += "\r\n";
    return true;
}

bool RolloutReport::open(const QString& fileName, Refusal& refusal)
{
    return open(fileName, refusal, NewFile());
}

// A serial holding a tab, for example, is stored as \t, so the raw value is made visible before
// the lookup.
bool RolloutReport::isDone(const QString& serialNumber) const
{
    // The report holds the serial number as it was shown.
    return done_.contains(OutsideText::visible(serialNumber));
}

// Time is written in UTC ISO form. The reason and the keys are guarded but not made visible, and
// the result name and the digest are written as they are because the program makes them. Example:
// rssi "-71" parses and is written bare, while "n/a" goes through visible() and guarded().
QString RolloutReport::line(const Row& row, QChar separator)
{
    // Whatever the router said of itself is shown as text, never as control characters,
    // and never taken for a formula. The reason may quote a file's value, the keys
    // written come from the profile and the units table.
    const auto outside = [](const QString& text) { return CsvTable::guarded(OutsideText::visible(text)); };
    // The signal level is a number the program read and checked; anything else in its
    // place is the router's text.
    bool isNumber = false;
    row.rssi.toInt(&isNumber);
    return CsvTable::record(
        {
            row.time.toUTC().toString(Qt::ISODate),
            outside(row.serialNumber),
            outside(row.model),
            outside(row.firmwareRevision),
            resultName(row.result),
            CsvTable::guarded(row.reason),
            CsvTable::guarded(row.keysWritten.join(QLatin1Char(' '))),
            isNumber ? row.rssi : outside(row.rssi),
            row.configurationSha256,
        },
        separator);
}

// The file is written before contents_ changes, so a failed write leaves memory matching the disk.
// Every problem other than a symbolic link maps to CannotWrite. Results other than Configured and
// Unchanged leave the done state as it was.
bool RolloutReport::append(const Row& row, Refusal& refusal)
{
    const QByteArray line = RolloutReport::line(row, separator_).toUtf8();
    OutputFile::Refusal writing;
    if (!OutputFile::write(fileName_, contents_ + line, false, writing)) {
        refusal = {writing.problem == OutputFile::Problem::SymbolicLink ? Refusal::Problem::SymbolicLink
                                                                        : Refusal::Problem::CannotWrite,
                   fileName_, writing.detail};
        return false;
    }
    refusal = {};
    contents_ += line;
    if (row.result == Result::Configured || row.result == Result::Unchanged)
        markDone(OutsideText::visible(row.serialNumber), true);
    return true;
}

// removeOne first keeps each serial at most once, at the place of its latest done row: done A,
// then B, then A again gives the order B, A.
void RolloutReport::markDone(const QString& shownSerial, bool done)
{
    doneOrder_.removeOne(shownSerial);
    if (done) {
        done_.insert(shownSerial);
        doneOrder_ << shownSerial;
    } else {
        done_.remove(shownSerial);
    }
}

// Pairs come in sortedPairs' order, and secret keys are skipped. Pairs a=1 and b=2 hash
// "a=1\nb=2\n". An empty payload hashes empty input. toHex gives lowercase hex.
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
