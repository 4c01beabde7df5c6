/*
 * Maps a signal reading to a beep's pitch and repetition period, and synthesises one beep as PCM
 * samples.
 */
#include "model/AlignmentTone.h"

#include "model/SignalQuality.h"
#include "model/StatusTexts.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

std::optional<AlignmentTone::Beep> AlignmentTone::forReading(std::optional<int> dBm)
{
    if (!dBm || *dBm <= StatusTexts::noSignalRssi)
        return std::nullopt;
    constexpr double lowest = SignalQuality::barLowestDbm;
    constexpr double span = SignalQuality::barHighestDbm - SignalQuality::barLowestDbm;
    // share is the reading's place on the bar, from 0 to 1; the pitch grows geometrically with it
    // and the period shrinks linearly. For example, halfway gives 300·√5 ≈ 671 Hz and a period of
    // 575 ms.
    const double share = std::clamp((*dBm - lowest) / span, 0.0, 1.0);
    const double frequency = lowestHz * std::pow(highestHz / lowestHz, share);
    const int period = int(std::lround(slowestPeriodMs - share * (slowestPeriodMs - fastestPeriodMs)));
    return Beep{frequency, period};
}

QByteArray AlignmentTone::samples(double frequencyHz, int sampleRate, int durationMs, double volume)
{
    const int count = sampleRate * durationMs / 1000;
    // The fade lasts 5 ms but at most half the beep, so fade-in and fade-out never overlap. For
    // example, 70 ms at 48000 Hz is 3360 samples, with 240 fading at each end.
    const int fade = std::min(count / 2, sampleRate * 5 / 1000);
    const double amplitude = 32767.0 * std::clamp(volume, 0.0, 1.0);
    constexpr double twoPi = 6.283185307179586;
    QByteArray bytes(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        double envelope = 1.0;
        if (i < fade)
            envelope = double(i) / fade;
        else if (i >= count - fade)
            envelope = double(count - 1 - i) / fade;
        const double value = amplitude * envelope * std::sin(twoPi * frequencyHz * i / sampleRate);
        // Each sample takes two bytes, the low byte first.
        qToLittleEndian(static_cast<qint16>(std::lround(value)), bytes.data() + 2 * i);
    }
    return bytes;
}
