/*
 * Splits a recording into beeps and measures each one. find skips silence and takes a beep as the
 * sound up to the first run of minimumGapMs of quiet. pitch then reads the frequency from the
 * middle of that span, and envelope gives a level for each sample, from which the peak and the
 * rise and fall times are read. A beep still sounding at the end of the recording is dropped.
 */
#include "BeepFinder.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The pitch from the rising zero crossings, each placed between its two samples, over
// the steady middle of the beep.
double pitch(const QVector<qint16>& samples, int from, int to, int sampleRate)
{
    double first = -1;
    double last = -1;
    int periods = -1;
    for (int i = from + 1; i < to; ++i) {
        const int before = samples[i - 1];
        const int now = samples[i];
        if (before < 0 && now >= 0) {
            // Linear interpolation of the crossing: with before -100 and now 300, it lies a
            // quarter of the way past sample i-1.
            const double at = (i - 1) + double(-before) / double(now - before);
            if (first < 0)
                first = at;
            last = at;
            ++periods;
        }
    }
    // periods starts at -1, so it counts the whole cycles between the first and last crossing. For
    // example, 11 crossings spanning 480 samples at 48000 Hz give 10 × 48000 / 480 = 1000 Hz.
    // Fewer than two crossings give 0.
    return periods > 0 && last > first ? periods * double(sampleRate) / (last - first) : 0.0;
}

// The level around each sample: the largest size within one period of the tone, so
// that the zero crossings do not count as dips.
QVector<int> envelope(const QVector<qint16>& samples, int from, int to, int window)
{
    QVector<int> level(to - from, 0);
    for (int i = from; i < to; ++i) {
        const int low = std::max(from, i - window / 2);
        const int high = std::min(to, i + window / 2 + 1);
        int largest = 0;
        for (int j = low; j < high; ++j)
            largest = std::max(largest, std::abs(int(samples[j])));
        level[i - from] = largest;
    }
    return level;
}

} // namespace

QString BeepFinder::Beep::describe() const
{
    return QStringLiteral("at %1 ms: %2 ms long, %3 Hz, rise %4 ms, fall %5 ms, peak %6")
        .arg(onsetMs, 0, 'f', 1)
        .arg(lengthMs, 0, 'f', 1)
        .arg(frequencyHz, 0, 'f', 1)
        .arg(riseMs, 0, 'f', 2)
        .arg(fallMs, 0, 'f', 2)
        .arg(peak);
}

QVector<BeepFinder::Beep> BeepFinder::find(const QVector<qint16>& samples, int sampleRate)
{
    const auto toMs = [sampleRate](double sampleIndex) { return sampleIndex * 1000.0 / sampleRate; };
    // At 48000 Hz, 4 ms takes 192 quiet samples in a row to end a beep.
    const int gap = int(minimumGapMs * sampleRate / 1000);
    QVector<Beep> beeps;
    int i = 0;
    const int count = samples.size();
    while (i < count) {
        while (i < count && std::abs(int(samples[i])) <= silence)
            ++i;
        if (i >= count)
            break;
        const int start = i;
        int end = i; // one past the last sound
        int quiet = 0;
        // Stops after gap quiet samples in a row; end stays one past the last loud sample, so the
        // trailing quiet is not part of the beep, and i resumes the outer scan after it.
        for (; i < count && quiet < gap; ++i) {
            if (std::abs(int(samples[i])) > silence) {
                end = i + 1;
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        // One cut off by the end of the recording is not judged.
        if (quiet < gap)
            break;

        Beep beep;
        beep.onsetMs = toMs(start);
        beep.lengthMs = toMs(end - start);
        // Trims up to 10 ms from each end, but never more than a quarter of the beep, so that the
        // ramps do not skew the pitch: a 100 ms beep at 48000 Hz has 4800 samples and gets
        // min(1200, 480) = 480.
        const int margin = std::min((end - start) / 4, sampleRate / 100);
        beep.frequencyHz = pitch(samples, start + margin, end - margin, sampleRate);
        // One period plus a sample, for example 49 at 1000 Hz and 48000 Hz; without a pitch it
        // falls back to 10 ms.
        const int window = beep.frequencyHz > 0 ? int(sampleRate / beep.frequencyHz) + 1 : sampleRate / 100;
        const QVector<int> level = envelope(samples, start, end, window);
        beep.peak = *std::max_element(level.begin(), level.end());
        // Walks from the index from, by step, until the level reaches threshold. If no level does,
        // it returns -1 or level.size().
        const auto firstFrom = [&level](int from, int step, double threshold) {
            int k = from;
            while (k >= 0 && k < level.size() && level[k] < threshold)
                k += step;
            return k;
        };
        const int last = level.size() - 1;
        beep.riseMs = toMs(firstFrom(0, 1, 0.9 * beep.peak) - firstFrom(0, 1, 0.1 * beep.peak));
        // Searched back from the end, the tenth-level point lies after the nine-tenths point, so
        // the difference comes out positive.
        beep.fallMs = toMs(firstFrom(last, -1, 0.1 * beep.peak) - firstFrom(last, -1, 0.9 * beep.peak));
        beeps.append(beep);
    }
    return beeps;
}
