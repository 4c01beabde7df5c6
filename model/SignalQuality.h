#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

// How good a mobile signal reading is: the thresholds, named once, that the alignment
// view's words and the colours of its bar follow.
class SignalQuality
{
    Q_DECLARE_TR_FUNCTIONS(SignalQuality)

public:
    enum class Level { None, Poor, Fair, Good, Excellent };

    // The lowest reading of each level, in dBm; below fairFrom a signal is poor.
    static constexpr int excellentFrom = -65;
    static constexpr int goodFrom = -75;
    static constexpr int fairFrom = -85;
    // What the alignment view's bar spans.
    static constexpr int barLowestDbm = -110;
    static constexpr int barHighestDbm = -50;

    // None for no reading.
    static Level of(std::optional<int> dBm);
    // The level in the window's words.
    static QString word(Level level);
};
