#pragma once

#include <QString>
#include <QVector>

// Finds the beeps in a recording of 16-bit mono samples and measures each as an ear
// would judge it: where it starts, how long it sounds, its pitch, and how it starts and
// ends (a beep faded in over 5 ms rises over about 4 ms from a tenth to nine tenths of
// its level; one that starts at full level, with a click, within a fraction of one).
// A beep is sound between stretches of silence of at least minimumGapMs.
class BeepFinder
{
public:
    static constexpr double minimumGapMs = 4.0;
    // Samples at or below this size count as silence (full scale is 32767).
    static constexpr int silence = 60;

    struct Beep
    {
        double onsetMs = 0;
        double lengthMs = 0;
        double frequencyHz = 0;
        // From a tenth to nine tenths of its level at the start, and back at the end.
        double riseMs = 0;
        double fallMs = 0;
        // The largest sample.
        int peak = 0;

        QString describe() const;
    };

    static QVector<Beep> find(const QVector<qint16>& samples, int sampleRate);
};
