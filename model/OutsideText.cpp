#include "model/OutsideText.h"

#include <QChar>

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Walks the code points of a UTF-16 text; a surrogate without its partner is U+FFFD.
template <typename Visit>
void forEachCodePoint(QStringView text, Visit visit)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        // The bound check stops a high surrogate in the last unit from reading past the end; such
        // a surrogate falls to U+FFFD.
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            visit(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            // Skips the low surrogate just consumed.
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            visit(replacementCharacter);
        } else {
            visit(char32_t(unit));
        }
    }
}

void appendCodePoint(QString& out, char32_t codePoint)
{
    // Code points above U+FFFF go back in as two UTF-16 units.
    if (QChar::requiresSurrogates(codePoint)) {
        out += QChar(QChar::highSurrogate(codePoint));
        out += QChar(QChar::lowSurrogate(codePoint));
    } else {
        out += QChar(char16_t(codePoint));
    }
}

QString hex(unsigned value, int digits)
{
    // Lower-case and zero-padded but never cut short: hex(0x1B, 2) is "1b", and a code point above
    // U+FFFF keeps all five or six digits.
    return QString::number(value, 16).rightJustified(digits, QLatin1Char('0'));
}

// \uXXXX, as two escapes beyond the Basic Multilingual Plane.
void appendJsonEscape(QString& out, char32_t codePoint)
{
    if (QChar::requiresSurrogates(codePoint)) {
        appendJsonEscape(out, QChar::highSurrogate(codePoint));
        appendJsonEscape(out, QChar::lowSurrogate(codePoint));
        return;
    }
    out += QLatin1String("\\u") + hex(codePoint, 4);
}

} // namespace

bool OutsideText::isHidden(char32_t codePoint)
{
    // C0 controls, DEL and C1 controls count regardless of category. Of the rest, format
    // characters (U+200B, U+202E) and the line and paragraph separators U+2028 and U+2029 count.
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F))
        return true;
    switch (QChar::category(codePoint)) {
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString OutsideText::visible(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c) {
        switch (c) {
        case '\\': shown += QLatin1String("\\\\"); return;
        case '\a': shown += QLatin1String("\\a"); return;
        case '\b': shown += QLatin1String("\\b"); return;
        case '\t': shown += QLatin1String("\\t"); return;
        case '\n': shown += QLatin1String("\\n"); return;
        case '\v': shown += QLatin1String("\\v"); return;
        case '\f': shown += QLatin1String("\\f"); return;
        case '\r': shown += QLatin1String("\\r"); return;
        default: break;
        }
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            shown += QLatin1String("\\x") + hex(c, 2);
        else if (isHidden(c))
            shown += QLatin1String("\\u{") + hex(c, 4).toUpper() + QLatin1Char('}');
        else
            appendCodePoint(shown, c);
    });
    return shown;
}

QString OutsideText::jsonString(QStringView text)
{
    QString json;
    json.reserve(text.size() + 2);
    json += QLatin1Char('"');
    forEachCodePoint(text, [&](char32_t c) {
        switch (c) {
        case '"': json += QLatin1String("\\\""); return;
        case '\\': json += QLatin1String("\\\\"); return;
        case '\b': json += QLatin1String("\\b"); return;
        case '\f': json += QLatin1String("\\f"); return;
        case '\n': json += QLatin1String("\\n"); return;
        case '\r': json += QLatin1String("\\r"); return;
        case '\t': json += QLatin1String("\\t"); return;
        default: break;
        }
        if (isHidden(c))
            appendJsonEscape(json, c);
        else
            appendCodePoint(json, c);
    });
    json += QLatin1Char('"');
    return json;
}

QByteArray OutsideText::jsonSafe(const QByteArray& json)
{
    // Only a string can hold a character beyond ASCII, so what is escaped here is always
    // inside one; the C0 controls there are escaped already, and those outside (the line
    // breaks of indented JSON) must stay.
    QString safe;
    safe.reserve(json.size());
    forEachCodePoint(QString::fromUtf8(json), [&](char32_t c) {
        if (c >= 0x7F && isHidden(c))
            appendJsonEscape(safe, c);
        else
            appendCodePoint(safe, c);
    });
    return safe.toUtf8();
}
