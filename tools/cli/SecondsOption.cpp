#include "SecondsOption.h"

#include <cmath>

std::optional<std::chrono::milliseconds> SecondsOption::parse(const QString& text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // Checked before any conversion: a NaN fails every comparison, so it must fail here.
    if (!ok || !std::isfinite(seconds) || !(seconds >= 0.001) || !(seconds <= longest))
        return std::nullopt;
    return std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000)));
}

QString SecondsOption::rule(const char* name)
{
    return QString("--%1 takes a number of seconds from 0.001 to %2").arg(name).arg(longest, 0, 'f', 0);
}
