/*
 * Escapes, one UTF-16 unit at a time, every character in the text that a terminal would act on,
 * and keeps all others as they are.
 */
#include "TerminalText.h"

QString TerminalText::visible(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        switch (unit) {
        // A backslash is doubled, so a literal "\n" in the text shows as "\\n" and cannot pass for
        // an escape.
        case '\\': shown += QLatin1String("\\\\"); continue;
        case '\a': shown += QLatin1String("\\a"); continue;
        case '\b': shown += QLatin1String("\\b"); continue;
        case '\t': shown += QLatin1String("\\t"); continue;
        case '\n': shown += QLatin1String("\\n"); continue;
        case '\v': shown += QLatin1String("\\v"); continue;
        case '\f': shown += QLatin1String("\\f"); continue;
        case '\r': shown += QLatin1String("\\r"); continue;
        default: break;
        }
        // The remaining C0 controls, DEL and C1 become two hex digits: ESC, 0x1B, shows as \x1b.
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) {
            shown += QString("\\x%1").arg(unsigned(unit), 2, 16, QLatin1Char('0'));
            continue;
        }
        const QChar::Category category = c.category();
        if (category == QChar::Other_Format || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph) {
            shown += QString("\\u{%1}").arg(QString::number(unsigned(unit), 16).toUpper().rightJustified(4, QLatin1Char('0')));
            continue;
        }
        shown += c;
    }
    return shown;
}
