#pragma once

#include <QByteArray>

#include <optional>

// The tone a technician hears while turning an antenna: a short beep that repeats, its
// pitch rising with the signal (logarithmically, 300 Hz at -110 dBm to 1500 Hz at
// -50 dBm) and its repetition quickening as the signal improves. No reading, or the
// modem's "no reading" value, is silence.
class AlignmentTone
{
public:
    static constexpr double lowestHz = 300.0;
    static constexpr double highestHz = 1500.0;
    static constexpr int slowestPeriodMs = 1000;
    static constexpr int fastestPeriodMs = 150;
    // How long each beep sounds.
    static constexpr int beepMs = 70;

    struct Beep
    {
        double frequencyHz;
        // From the start of one beep to the start of the next.
        int periodMs;
    };

    // Readings outside the alignment bar's span sound as its ends.
    static std::optional<Beep> forReading(std::optional<int> dBm);

    // One beep as 16-bit signed little-endian mono samples at volume (0 to 1), faded in
    // and out over a few milliseconds so that it starts and ends without a click.
    static QByteArray samples(double frequencyHz, int sampleRate, int durationMs, double volume);
};
