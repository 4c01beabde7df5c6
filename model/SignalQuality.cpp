/*
 * Sorts a dBm reading into a signal level by the thresholds in the header and names that level in
 * German for the window.
 */
#include "model/SignalQuality.h"

SignalQuality::Level SignalQuality::of(std::optional<int> dBm)
{
    if (!dBm)
        return Level::None;
    // Each bound is inclusive: -65 is Excellent, -70 is Good, -85 is Fair and -86 is Poor.
    if (*dBm >= excellentFrom)
        return Level::Excellent;
    if (*dBm >= goodFrom)
        return Level::Good;
    if (*dBm >= fairFrom)
        return Level::Fair;
    return Level::Poor;
}

QString SignalQuality::word(Level level)
{
    switch (level) {
    case Level::None:
        return tr("kein Signal");
    case Level::Poor:
        return tr("schwach");
    case Level::Fair:
        return tr("mäßig");
    case Level::Good:
        return tr("gut");
    case Level::Excellent:
        return tr("sehr gut");
    }
    return {};
}
