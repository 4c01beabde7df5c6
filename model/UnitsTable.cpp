/*
 * Builds a UnitsTable from CSV bytes in one pass that stops at the first problem: first decoding,
 * then parsing, then header checks against the configuration's rules, then each row alone and
 * together with the profile. Each failure goes through refuse(), which fills the caller's Refusal
 * and returns nullopt, so a table is returned only after every row has passed. A success resets
 * the Refusal to its defaults. load() reads the file and hands the bytes to fromCsv(); text() and
 * sentence() word a Refusal in English or German.
 */
#include "model/UnitsTable.h"

#include "model/ConfigurationFile.h"
#include "model/ConfigurationRules.h"
#include "model/CsvTable.h"
#include "model/InputFile.h"
#include "model/OutsideText.h"

namespace {

// Returns nullopt_t so that callers can write "return refuse(...)" inside a function returning
// optional<UnitsTable>. The whole Refusal is overwritten, and ruleBreak falls back to its empty
// default.
std::nullopt_t refuse(UnitsTable::Refusal& refusal, UnitsTable::Problem problem, int row, QString column = {},
                      QString detail = {})
{
    refusal = {problem, row, std::move(column), std::move(detail)};
    return std::nullopt;
}

// values is taken by copy and own's entries are inserted over it, so own wins on a shared key:
// profile {a:1, b:2} with own {b:3} gives {a:1, b:3}.
ConfigurationMap overlaid(ConfigurationMap values, const ConfigurationMap& own)
{
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

// A record of only whitespace cells, or one with no cells at all, counts as blank.
bool isBlank(const QStringList& record)
{
    for (const QString& cell : record) {
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

} // namespace

std::optional<UnitsTable> UnitsTable::fromCsv(const QByteArray& bytes, const ConfigurationMap& profile,
                                              Refusal& refusal)
{
    QByteArray utf8 = bytes;
    // Spreadsheets put a byte order mark in front of UTF-8.
    if (utf8.startsWith("\xEF\xBB\xBF"))
        utf8.remove(0, 3);
    const QString text = QString::fromUtf8(utf8);
    // Decoding and encoding again must give back the very same bytes; invalid sequences do not
    // survive the round trip, so such a file is refused as not UTF-8, with no row named.
    if (text.toUtf8() != utf8)
        return refuse(refusal, Problem::NotUtf8, 0);

    const QChar separator = CsvTable::separatorOf(text);
    CsvTable::Problem problem;
    const auto records = CsvTable::parse(text, separator, problem);
    // On a parse failure CsvTable reports the record where it stopped and what is wrong, and both
    // go into the Refusal unchanged.
    if (!records)
        return refuse(refusal, Problem::NotCsv, problem.record, {}, problem.what);
    // An empty file and a header whose first cell, once trimmed, is not exactly serialNumber are
    // both refused at row 1; the name is case-sensitive.
    if (records->empty() || records->front().value(0).trimmed() != QLatin1String(serialColumn))
        return refuse(refusal, Problem::NoSerialColumn, 1);

    UnitsTable table;
    table.separator_ = separator;
    const QStringList& header = records->front();
    // Column 0 is the serial, so keys start at column 1, and keys_[column - 1] maps a cell back to
    // its key. The checks run in order: a repeated key (a second serialNumber included), then a
    // key unknown to the rules, then a key the file does not hold.
    for (int column = 1; column < header.size(); ++column) {
        const QString key = header[column].trimmed();
        if (table.keys_.contains(key) || key == QLatin1String(serialColumn))
            return refuse(refusal, Problem::DuplicateColumn, 1, key);
        const ConfigurationRules::Rule* rule = ConfigurationRules::rule(key);
        if (!rule)
            return refuse(refusal, Problem::UnknownKey, 1, key);
        if (!ConfigurationFile::holdsKey(key))
            return refuse(refusal, Problem::NotSetByUser, 1, key, ConfigurationFile::whyNotHeld(key));
        table.keys_ << key;
    }

    QHash<QString, int> rowOf;
    // Index 0 is the header, and row = index + 1 follows the spreadsheet's numbering, so the first
    // data record is row 2.
    for (int index = 1; index < int(records->size()); ++index) {
        const QStringList& record = (*records)[index];
        const int row = index + 1;
        if (isBlank(record))
            continue; // spreadsheets end tables with empty rows
        // Blank records are skipped before the cell count is checked, so trailing empty lines pass
        // even when they have fewer cells than the header.
        if (record.size() != header.size())
            return refuse(refusal, Problem::CellCount, row, {},
                          QStringLiteral("%1 cells, the header has %2").arg(record.size()).arg(header.size()));
        // The serial is trimmed, so " 123 " and "123" count as the same router.
        const QString serial = record.front().trimmed();
        if (serial.isEmpty())
            return refuse(refusal, Problem::EmptySerial, row, QLatin1String(serialColumn));
        // The detail names the row where the serial stood first: a serial in rows 3 and 7 refuses
        // row 7 with detail "3".
        if (rowOf.contains(serial))
            return refuse(refusal, Problem::DuplicateSerial, row, QLatin1String(serialColumn),
                          QString::number(rowOf.value(serial)));
        rowOf.insert(serial, row);

        ConfigurationMap values;
        // Cells are not trimmed here, and only a cell of zero length is left out, so a cell
        // holding a single space is kept and checked as the value " ".
        for (int column = 1; column < record.size(); ++column) {
            if (!record[column].isEmpty())
                values.insert(table.keys_[column - 1], record[column]);
        }
        // Judged as the file's values are, together with the profile's: what the router
        // gets must be sound as a whole.
        const RuleBreak broken = ConfigurationRules::checkChange(overlaid(profile, values), {});
        if (!broken.isEmpty()) {
            // refuse() resets ruleBreak, so the break is stored after the call; in the reverse
            // order the Refusal would lose the rule that sentence() prints.
            refuse(refusal, Problem::InvalidValue, row, broken.key(), broken.rule());
            refusal.ruleBreak = broken;
            return std::nullopt;
        }
        // rows_ serves lookups by serial, while serials_ keeps the order of the rows.
        table.rows_.insert(serial, values);
        table.serials_ << serial;
    }
    // Clears anything a previous call left in the caller's Refusal.
    refusal = {};
    return table;
}

ConfigurationMap UnitsTable::valuesFor(const ConfigurationMap& profile, const QString& serialNumber) const
{
    // A serial without a row gets an empty map from rows_.value(), so the profile comes back
    // unchanged.
    return overlaid(profile, rows_.value(serialNumber));
}

std::optional<UnitsTable> UnitsTable::load(const QString& fileName, const ConfigurationMap& profile, Refusal& refusal)
{
    InputFile::Refusal reading;
    // Reading is limited to ConfigurationFile::largestFile; a refused read keeps InputFile's
    // wording as the detail, with no row named.
    const auto bytes = InputFile::read(fileName, ConfigurationFile::largestFile, reading);
    if (!bytes)
        return refuse(refusal, Problem::CannotRead, 0, {}, InputFile::text(reading));
    return fromCsv(*bytes, profile, refusal);
}

QString UnitsTable::text(const Refusal& refusal)
{
    // Row 0 carries no prefix; for example, EmptySerial at row 4 gives "row 4: no serial number".
    const QString row = refusal.row > 0 ? QStringLiteral("row %1: ").arg(refusal.row) : QString();
    const QString column = OutsideText::visible(refusal.column);
    switch (refusal.problem) {
    case Problem::None:
        return {};
    case Problem::CannotRead:
        return refusal.detail;
    case Problem::NotCsv:
        return row + QStringLiteral("not CSV: %1").arg(refusal.detail);
    case Problem::NotUtf8:
        return QStringLiteral("not UTF-8 text; save the table as CSV UTF-8");
    case Problem::NoSerialColumn:
        return row + QStringLiteral("the first column must be %1").arg(QLatin1String(serialColumn));
    case Problem::DuplicateColumn:
        return row + QStringLiteral("the column %1 stands twice").arg(column);
    case Problem::UnknownKey:
        return row + QStringLiteral("%1: not a configuration key of the router").arg(column);
    case Problem::NotSetByUser:
        return row + QStringLiteral("%1: %2, never taken from a table").arg(column, refusal.detail);
    case Problem::CellCount:
        return row + refusal.detail;
    case Problem::EmptySerial:
        return row + QStringLiteral("no serial number");
    case Problem::DuplicateSerial:
        return row + QStringLiteral("the serial number stands in row %1 already").arg(refusal.detail);
    case Problem::InvalidValue:
        return row + QStringLiteral("column %1: %2").arg(column, refusal.detail);
    }
    // Every case returns, so this line is reached only by a value outside the enumerators.
    return {};
}

QString UnitsTable::sentence(const Refusal& refusal)
{
    // Unlike text(), CannotRead leaves out InputFile's detail and CellCount leaves out the counts,
    // while InvalidValue adds the RuleBreak's own sentence after the column.
    const QString row = refusal.row > 0 ? tr("Zeile %1: ").arg(refusal.row) : QString();
    const QString column = OutsideText::visible(refusal.column);
    switch (refusal.problem) {
    case Problem::None:
        return {};
    case Problem::CannotRead:
        return tr("Die Datei kann nicht gelesen werden.");
    case Problem::NotCsv:
        return row + tr("Das ist keine CSV-Tabelle.");
    case Problem::NotUtf8:
        return tr("Die Tabelle ist kein UTF-8-Text; speichern Sie sie als „CSV UTF-8“.");
    case Problem::NoSerialColumn:
        return row + tr("Die erste Spalte muss %1 heißen.").arg(QLatin1String(serialColumn));
    case Problem::DuplicateColumn:
        return row + tr("Die Spalte %1 steht zweimal in der Tabelle.").arg(column);
    case Problem::UnknownKey:
        return row + tr("Die Spalte %1 ist keine Einstellung des Geräts.").arg(column);
    case Problem::NotSetByUser:
        return row + tr("Die Spalte %1 wird nie aus einer Tabelle übernommen.").arg(column);
    case Problem::CellCount:
        return row + tr("Die Zeile hat nicht so viele Zellen wie die Kopfzeile.");
    case Problem::EmptySerial:
        return row + tr("Die Seriennummer fehlt.");
    case Problem::DuplicateSerial:
        return row + tr("Die Seriennummer steht schon in Zeile %1.").arg(refusal.detail);
    case Problem::InvalidValue:
        return row + tr("Der Wert in Spalte %1 ist ungültig.").arg(column) + QLatin1Char(' ')
            + refusal.ruleBreak.sentence();
    }
    return {};
}
