#pragma once

#include <QDateTime>
#include <QString>

// A point in time on the command line (--since): a date (2026-12-16, midnight), or a
// date and time (2026-12-16T10:42, 2026-12-16 10:42:05), in local time unless it ends
// in Z or an offset such as +01:00.
class TimeOption
{
public:
    // Invalid when the text is none of these.
    static QDateTime parse(const QString& text);
    // A time from the record as kesp-cli prints it: UTC to the second (2026-12-16T10:42:05Z),
    // the same on every bench of a team.
    static QString shown(const QDateTime& time);
    // "--NAME takes a date or a date and time such as 2026-12-16 or 2026-12-16T10:42"
    static QString rule(const char* name);
};
