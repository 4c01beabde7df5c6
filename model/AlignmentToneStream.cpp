/*
 * Generates the alignment tone one sample at a time. setReading records the wanted pitch and
 * period in wanted_, and may shorten the running cycle. render writes 16-bit little-endian
 * samples; whenever no cycle runs or the running one has reached period_, it calls startBeep,
 * which takes its pitch and period from wanted_. envelope shapes each beep with a linear fade in
 * and out, and gain_ glides toward volume_ one step per sample. restart makes the next rendered
 * sample start a cycle, with gain_ set to volume_ at once.
 */
#include "model/AlignmentToneStream.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

constexpr double twoPi = 6.283185307179586;
constexpr int fadeMs = 5;

} // namespace

AlignmentToneStream::AlignmentToneStream(int sampleRate)
    : sampleRate_(sampleRate)
    , beepLength_(samplesFor(AlignmentTone::beepMs))
    , fadeLength_(std::max<qint64>(1, samplesFor(fadeMs)))
{
}

qint64 AlignmentToneStream::samplesFor(int ms) const
{
    // Multiplied in 64 bits before dividing and then truncated: at 44100 Hz, 5 ms gives 220500 /
    // 1000 = 220 samples.
    return qint64(sampleRate_) * ms / 1000;
}

void AlignmentToneStream::setReading(std::optional<int> dBm)
{
    const std::optional<AlignmentTone::Beep> before = wanted_;
    wanted_ = AlignmentTone::forReading(dBm);
    // A cycle is shortened only while one runs, both the old and the new reading exist, and the
    // new pitch is lower; a higher or equal pitch waits for the next beep.
    if (!running_ || !wanted_ || !before || wanted_->frequencyHz >= before->frequencyHz)
        return;
    // Weaker: the running cycle ends early, but never before its beep is over and never
    // sooner than the fastest pace, so that a falling signal is not heard as a burst.
    period_ = std::min(period_, std::max({position_, beepLength_, samplesFor(AlignmentTone::fastestPeriodMs)}));
}

void AlignmentToneStream::setVolume(double volume)
{
    volume_ = std::clamp(volume, 0.0, 1.0);
}

void AlignmentToneStream::restart()
{
    running_ = false;
    gain_ = volume_;
}

void AlignmentToneStream::startBeep()
{
    running_ = wanted_.has_value();
    if (!running_)
        return;
    frequencyHz_ = wanted_->frequencyHz;
    // The period is never shorter than the beep, so a beep is never cut off by the start of the
    // next cycle.
    period_ = std::max(samplesFor(wanted_->periodMs), beepLength_);
    position_ = 0;
    phase_ = 0;
}

double AlignmentToneStream::envelope() const
{
    if (position_ >= beepLength_)
        return 0.0;
    if (position_ < fadeLength_)
        return double(position_) / fadeLength_;
    // Fade-out reaches exactly 0 on the beep's last sample: with fadeLength_ 240, position
    // beepLength_-1 gives 0/240, and position beepLength_-240 gives 239/240.
    if (position_ >= beepLength_ - fadeLength_)
        return double(beepLength_ - 1 - position_) / fadeLength_;
    return 1.0;
}

void AlignmentToneStream::render(char* bytes, int count)
{
    // Gain moves by 1/(glide samples) per sample: at 48000 Hz that is 1/480, so a full 0-to-1
    // change takes 10 ms and smaller changes finish sooner.
    const double glideStep = 1.0 / std::max<qint64>(1, samplesFor(volumeGlideMs));
    double step = twoPi * frequencyHz_ / sampleRate_;
    for (int i = 0; i < count; ++i) {
        if (!running_ || position_ >= period_) {
            startBeep();
            // Recomputed because startBeep may have changed frequencyHz_.
            step = twoPi * frequencyHz_ / sampleRate_;
        }
        double value = 0.0;
        if (running_) {
            const double shape = envelope();
            if (shape > 0.0)
                value = 32767.0 * gain_ * shape * std::sin(phase_);
            // Phase keeps advancing through the silent part of the cycle; fmod keeps it within one
            // turn so sin does not lose precision as it grows.
            phase_ = std::fmod(phase_ + step, twoPi);
            ++position_;
        }
        if (gain_ < volume_)
            gain_ = std::min(volume_, gain_ + glideStep);
        else if (gain_ > volume_)
            gain_ = std::max(volume_, gain_ - glideStep);
        // gain_ and shape are both at most 1, so the rounded value stays within qint16.
        qToLittleEndian(static_cast<qint16>(std::lround(value)), bytes + 2 * i);
    }
}
