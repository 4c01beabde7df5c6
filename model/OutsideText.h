#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Text that comes from outside the program (a router, any host on the link, a file a
// user picked, an argument) on its way to a terminal, a message box or a JSON reader.
// Whoever wrote it must not be able to move the cursor, rewrite a line, ring the bell,
// turn text around or hide characters from the person reading it, nor forge a second
// line of output.
//
// Code points, not UTF-16 units, are judged. Hidden are the C0 controls, DEL, the C1
// controls, the format characters (the bidirectional controls U+202A to U+202E and
// U+2066 to U+2069 and the tag characters U+E0000 to U+E007F among them) and the line
// and paragraph separators. Bytes that were not UTF-8 arrive as U+FFFD (QString's
// decoding makes them so), and so does a surrogate without its partner.
class OutsideText
{
public:
    static bool isHidden(char32_t codePoint);

    // For a terminal or a message box: controls as C-style escapes (\a \b \t \n \v \f
    // \r, otherwise \xNN, so ESC is \x1b), the other hidden characters as \u{XXXX}, and
    // a backslash as \\ so that an escape cannot be faked.
    static QString visible(QStringView text);

    // The text as a JSON string, quotes included: escaped as JSON requires, and every
    // hidden character as \uXXXX as well (a surrogate pair beyond the BMP).
    static QString jsonString(QStringView text);

    // JSON text (UTF-8) as QJsonDocument writes it, with the hidden characters it left
    // raw inside its strings (DEL, C1, format characters, separators) written as
    // \uXXXX. It stays valid JSON and reads back to the same values.
    static QByteArray jsonSafe(const QByteArray& json);
};
