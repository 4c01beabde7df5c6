/*
 * Reads and writes delimited text for spreadsheets. separatorOf() picks comma or semicolon from
 * the first record. parse() splits text into records of fields under quote rules, and on failure
 * reports the first problem. field() and record() write values back, quoting where needed and
 * ending each record in CRLF. guarded() and unguarded() add and strip a leading apostrophe that
 * keeps a spreadsheet from reading a cell as a formula or a number.
 */
#include "model/CsvTable.h"

QChar CsvTable::separatorOf(QStringView text)
{
    bool quoted = false;
    bool semicolon = false;
    for (const QChar c : text) {
        // Quotes toggle the state, so separators and line breaks inside quoted text are ignored,
        // and the first unquoted comma decides at once. Example: a;"b,c" gives ';'.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!quoted && c == QLatin1Char(','))
            return QLatin1Char(',');
        else if (!quoted && c == QLatin1Char(';'))
            semicolon = true;
    }
    return semicolon ? QLatin1Char(';') : QLatin1Char(',');
}

std::optional<std::vector<QStringList>> CsvTable::parse(QStringView text, QChar separator, Problem& problem)
{
    std::vector<QStringList> records;
    QStringList current;
    QString value;
    bool quoted = false;      // inside a quoted field
    bool wasQuoted = false;   // the field began with a quote, which has ended
    bool recordStarted = false;
    // On success problem is cleared. On failure its number is records.size() + 1, which counts
    // records, not physical lines, when quoted fields span lines.
    const auto endField = [&] {
        current << value;
        value.clear();
        wasQuoted = false;
    };
    const auto endRecord = [&] {
        endField();
        records.push_back(std::move(current));
        current.clear();
        recordStarted = false;
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c != QLatin1Char('"')) {
                value += c;
            } else if (i + 1 < size && text[i + 1] == QLatin1Char('"')) {
                value += c;
                ++i;
            } else {
                quoted = false;
                wasQuoted = true;
            }
            continue;
        }
        if (c == separator) {
            recordStarted = true;
            endField();
        } else if (c == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n')) {
            continue; // the LF ends the record
        } else if (c == QLatin1Char('\n')) {
            endRecord();
        } else if (c == QLatin1Char('"') && value.isEmpty() && !wasQuoted) {
            quoted = true;
            recordStarted = true;
        } else if (c == QLatin1Char('"') || wasQuoted) {
            problem = {int(records.size()) + 1, QStringLiteral("a quote inside a field that is not quoted as a whole")};
            return std::nullopt;
        } else {
            value += c;
            recordStarted = true;
        }
    }
    if (quoted) {
        problem = {int(records.size()) + 1, QStringLiteral("a quoted field does not end")};
        return std::nullopt;
    }
    // Text that ends without a line break still yields its last record. Empty text yields no
    // records, and a trailing "a," gives a last record of "a" and an empty field.
    if (recordStarted || !value.isEmpty() || wasQuoted)
        endRecord();
    problem = {};
    return records;
}

QString CsvTable::field(const QString& value, QChar separator)
{
    // Example: say "hi" is written as "say ""hi""", and " x" is quoted because of its leading
    // space.
    const bool needsQuotes = value.contains(separator) || value.contains(QLatin1Char('"'))
        || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))
        || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needsQuotes)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvTable::record(const QStringList& values, QChar separator)
{
    QStringList fields;
    fields.reserve(values.size());
    for (const QString& value : values)
        fields << field(value, separator);
    // Every record ends in CRLF, which parse() reads as a single line end.
    return fields.join(separator) + QLatin1String("\r\n");
}

namespace {

// A spreadsheet's "General" format shows at most 11 digits and turns a longer number
// into 1.23457E+11; saving the sheet writes it that way.
constexpr int longestSafeNumber = 11;

bool losesDigitsAsNumber(const QString& text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // Example: "0049" and "123456789012" count as losing digits, while "12345" does not; an empty
    // string has no digits to lose.
    return text.size() > longestSafeNumber || (text.size() > 1 && text.front() == QLatin1Char('0'));
}

} // namespace

QString CsvTable::guarded(const QString& text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r'");
    // The apostrophe is itself one of the guarded starts, so unguarded(guarded(x)) gives x back
    // for every x; for example "'a" becomes "''a".
    if (text.isEmpty() || !(formulaStarts.contains(text.front()) || losesDigitsAsNumber(text)))
        return text;
    return QLatin1Char('\'') + text;
}

QString CsvTable::unguarded(const QString& cell)
{
    // Strips exactly one leading apostrophe from any cell, whether or not guarded() added it.
    return cell.startsWith(QLatin1Char('\'')) ? cell.mid(1) : cell;
}
