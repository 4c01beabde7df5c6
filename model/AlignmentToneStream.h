#pragma once

#include "model/AlignmentTone.h"

#include <QtGlobal>

#include <optional>

// The alignment tone as one unbroken stream of samples, beeps and the silence between
// them alike, for an audio output that is kept fed: a stream that runs dry between
// beeps restarts at full level with a click, and samples written late pile up into a
// burst. Sample-exact, so the pace is the reading's to the sample, not to a timer.
//
// Each beep takes the pitch and the period of the reading when it starts and sounds
// whole, faded in and out; a new reading is heard from the next beep on. A weaker
// reading is the news a technician turning the antenna needs at once: it starts the
// next beep as soon as the running one is over and the fastest pace allows, without
// waiting out a long period. Without a reading the running beep ends as it would and
// silence follows; the first reading after it is heard at once. The volume glides to a
// new setting over a few milliseconds instead of jumping in the middle of a beep.
class AlignmentToneStream
{
public:
    // Over how long a change of volume is spread.
    static constexpr int volumeGlideMs = 10;

    explicit AlignmentToneStream(int sampleRate);

    void setReading(std::optional<int> dBm);
    // 0 to 1.
    void setVolume(double volume);
    // The next sample starts a beep (when there is a reading), as at switching on.
    void restart();

    // The next count samples as 16-bit signed little-endian mono.
    void render(char* bytes, int count);

    int sampleRate() const { return sampleRate_; }

private:
    qint64 samplesFor(int ms) const;
    void startBeep();
    double envelope() const;

    int sampleRate_;
    qint64 beepLength_;
    qint64 fadeLength_;
    // What the reading asks for; the running cycle follows it from its next beep.
    std::optional<AlignmentTone::Beep> wanted_;
    bool running_ = false;
    double frequencyHz_ = 0;
    // Samples since the running cycle's beep started, and the cycle's length.
    qint64 position_ = 0;
    qint64 period_ = 0;
    double phase_ = 0;
    double volume_ = 0.6;
    double gain_ = 0.6;
};
