#pragma once

#include <QString>

// Text that comes from a router or from any host on the link, made safe for a terminal:
// a router must not be able to move the cursor, rewrite a line or ring the bell on the
// technician's screen. Control characters (C0, DEL, C1) become C-style escapes
// (\a \b \t \n \v \f \r, otherwise \xNN: ESC is \x1b), invisible format and line separator
// characters (such as U+202E, which turns text around) become \u{XXXX}, and a backslash
// becomes \\ so an escape cannot be faked. Bytes that were not UTF-8 arrive here as
// U+FFFD, the replacement character, and are shown as such.
class TerminalText
{
public:
    static QString visible(const QString& text);
};
