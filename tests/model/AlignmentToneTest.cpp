// The antenna alignment's pure parts: the quality of a reading, the tone it sounds as,
// the tone's samples, and the unbroken stream of beeps and silence that follows the
// readings (judged by the same beep finder as the recording of the real output).
#include "BeepFinder.h"

#include <model/AlignmentTone.h>
#include <model/AlignmentToneStream.h>
#include <model/SignalQuality.h>

#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(SignalQuality::Level)

namespace {

constexpr int rate = 22050;

// A new reading at a moment of the stream.
struct Change
{
    int atMs;
    std::optional<int> dBm;
};
using Changes = QVector<Change>;

// The stream from switching on, rendered in pieces of `piece` samples, as an audio
// output asks for it, with each change made at its moment.
QVector<qint16> play(const Changes& changes, int totalMs, int piece)
{
    AlignmentToneStream stream(rate);
    stream.restart();
    QVector<qint16> samples;
    QByteArray bytes;
    const auto renderUntil = [&](int end) {
        while (samples.size() < end) {
            const int count = std::min(piece, end - int(samples.size()));
            bytes.resize(2 * count);
            stream.render(bytes.data(), count);
            for (int i = 0; i < count; ++i)
                samples.append(qFromLittleEndian<qint16>(bytes.constData() + 2 * i));
        }
    };
    for (const Change& change : changes) {
        renderUntil(change.atMs * rate / 1000);
        stream.setReading(change.dBm);
    }
    renderUntil(totalMs * rate / 1000);
    return samples;
}

// The largest step between neighbouring samples: a click is a step the tone itself
// never takes.
int largestStep(const QVector<qint16>& samples)
{
    int largest = 0;
    for (int i = 1; i < samples.size(); ++i)
        largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    return largest;
}

// Zero crossings of a stretch of samples: sign changes between samples that are not
// zero (a sample rounded to zero belongs to the crossing beside it).
int zeroCrossings(const QByteArray& samples)
{
    int crossings = 0;
    qint16 previous = 0;
    for (int i = 0; i + 1 < samples.size(); i += 2) {
        const qint16 value = qFromLittleEndian<qint16>(samples.constData() + i);
        if (value == 0)
            continue;
        if (previous != 0 && (previous < 0) != (value < 0))
            ++crossings;
        previous = value;
    }
    return crossings;
}

} // namespace

Q_DECLARE_METATYPE(Changes)

class AlignmentToneTest : public QObject
{
    Q_OBJECT

private slots:
    void qualityOfReadings_data();
    void qualityOfReadings();
    void toneOfReadings_data();
    void toneOfReadings();
    void samplesSoundAtTheirFrequency_data();
    void samplesSoundAtTheirFrequency();
    void samplesFollowTheVolumeAndStartSoftly();
    void streamBeepsWholeAtThePaceOfTheReading_data();
    void streamBeepsWholeAtThePaceOfTheReading();
    void streamGlidesToANewVolume();
};

void AlignmentToneTest::qualityOfReadings_data()
{
    QTest::addColumn<std::optional<int>>("dBm");
    QTest::addColumn<SignalQuality::Level>("level");
    QTest::addColumn<QString>("word");

    using Level = SignalQuality::Level;
    QTest::newRow("-50") << std::optional<int>(-50) << Level::Excellent << "sehr gut";
    QTest::newRow("-65") << std::optional<int>(-65) << Level::Excellent << "sehr gut";
    QTest::newRow("-66") << std::optional<int>(-66) << Level::Good << "gut";
    QTest::newRow("-75") << std::optional<int>(-75) << Level::Good << "gut";
    QTest::newRow("-76") << std::optional<int>(-76) << Level::Fair << "mäßig";
    QTest::newRow("-85") << std::optional<int>(-85) << Level::Fair << "mäßig";
    QTest::newRow("-86") << std::optional<int>(-86) << Level::Poor << "schwach";
    QTest::newRow("-113") << std::optional<int>(-113) << Level::Poor << "schwach";
    QTest::newRow("no reading") << std::optional<int>() << Level::None << "kein Signal";
}

void AlignmentToneTest::qualityOfReadings()
{
    QFETCH(std::optional<int>, dBm);
    QFETCH(SignalQuality::Level, level);
    QFETCH(QString, word);
    QCOMPARE(SignalQuality::of(dBm), level);
    QCOMPARE(SignalQuality::word(level), word);
}

void AlignmentToneTest::toneOfReadings_data()
{
    QTest::addColumn<std::optional<int>>("dBm");
    QTest::addColumn<double>("frequency");   // 0: silence
    QTest::addColumn<int>("period");

    QTest::newRow("-110: lowest") << std::optional<int>(-110) << 300.0 << 1000;
    QTest::newRow("-80: halfway, the geometric mean") << std::optional<int>(-80) << 670.82 << 575;
    QTest::newRow("-50: highest") << std::optional<int>(-50) << 1500.0 << 150;
    QTest::newRow("-120: below the bar") << std::optional<int>(-120) << 300.0 << 1000;
    QTest::newRow("-30: above the bar") << std::optional<int>(-30) << 1500.0 << 150;
    QTest::newRow("-200: the modem's no reading") << std::optional<int>(-200) << 0.0 << 0;
    QTest::newRow("missing reading") << std::optional<int>() << 0.0 << 0;
}

void AlignmentToneTest::toneOfReadings()
{
    QFETCH(std::optional<int>, dBm);
    QFETCH(double, frequency);
    QFETCH(int, period);
    const auto beep = AlignmentTone::forReading(dBm);
    if (frequency == 0.0) {
        QVERIFY(!beep);
        return;
    }
    QVERIFY(beep);
    QVERIFY2(qAbs(beep->frequencyHz - frequency) < 0.01, qPrintable(QString::number(beep->frequencyHz)));
    QCOMPARE(beep->periodMs, period);
}

void AlignmentToneTest::samplesSoundAtTheirFrequency_data()
{
    QTest::addColumn<int>("dBm");
    QTest::newRow("-110 dBm") << -110;
    QTest::newRow("-50 dBm") << -50;
}

void AlignmentToneTest::samplesSoundAtTheirFrequency()
{
    QFETCH(int, dBm);
    const auto beep = AlignmentTone::forReading(dBm);
    QVERIFY(beep);
    // A second of tone crosses zero twice per period.
    const QByteArray samples = AlignmentTone::samples(beep->frequencyHz, 22050, 1000, 1.0);
    QCOMPARE(samples.size(), 2 * 22050);
    const double measured = zeroCrossings(samples) / 2.0;
    QVERIFY2(qAbs(measured - beep->frequencyHz) <= beep->frequencyHz * 0.01,
             qPrintable(QString("%1 Hz measured, %2 Hz meant").arg(measured).arg(beep->frequencyHz)));
}

void AlignmentToneTest::samplesFollowTheVolumeAndStartSoftly()
{
    const auto peak = [](const QByteArray& samples) {
        int highest = 0;
        for (int i = 0; i + 1 < samples.size(); i += 2)
            highest = qMax(highest, qAbs(int(qFromLittleEndian<qint16>(samples.constData() + i))));
        return highest;
    };
    const QByteArray loud = AlignmentTone::samples(440, 22050, 70, 1.0);
    const QByteArray soft = AlignmentTone::samples(440, 22050, 70, 0.25);
    QVERIFY(peak(loud) > 32000);
    QVERIFY(qAbs(peak(soft) - 32767 / 4) < 200);
    QCOMPARE(peak(AlignmentTone::samples(440, 22050, 70, 0.0)), 0);
    // Faded in and out: no click at either end.
    QCOMPARE(qFromLittleEndian<qint16>(loud.constData()), qint16(0));
    QCOMPARE(qFromLittleEndian<qint16>(loud.constData() + loud.size() - 2), qint16(0));
}

void AlignmentToneTest::streamBeepsWholeAtThePaceOfTheReading_data()
{
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<int>("totalMs");
    // Where each whole beep starts and the reading whose pitch it has.
    QTest::addColumn<QVector<int>>("onsetsMs");
    QTest::addColumn<QVector<int>>("readings");

    // -60 dBm: every 292 ms; -90: every 717 ms; -100: every 858 ms.
    QTest::newRow("steady: the first at once, then one period apart")
        << Changes{{0, -60}} << 1000 << QVector<int>{0, 292, 584, 876} << QVector<int>{-60, -60, -60, -60};
    QTest::newRow("stronger: from the next beep, after the period running")
        << Changes{{0, -90}, {100, -60}} << 1100 << QVector<int>{0, 717, 1009} << QVector<int>{-90, -60, -60};
    QTest::newRow("weaker in the silence: at once")
        << Changes{{0, -60}, {200, -90}} << 1000 << QVector<int>{0, 200, 917} << QVector<int>{-60, -90, -90};
    QTest::newRow("weaker during a beep: the beep whole, the next at the fastest pace")
        << Changes{{0, -60}, {30, -100}} << 1100 << QVector<int>{0, 150, 1008} << QVector<int>{-60, -100, -100};
    QTest::newRow("the same reading again: nothing changes")
        << Changes{{0, -60}, {200, -60}, {400, -60}} << 1000 << QVector<int>{0, 292, 584, 876}
        << QVector<int>{-60, -60, -60, -60};
    QTest::newRow("no reading: the beep whole, silence, then at once when one comes")
        << Changes{{0, -60}, {30, std::nullopt}, {500, -60}} << 1100 << QVector<int>{0, 500, 792}
        << QVector<int>{-60, -60, -60};
    QTest::newRow("no reading at switching on: silent until the first")
        << Changes{{0, std::nullopt}, {300, -50}} << 800 << QVector<int>{300, 450, 600} << QVector<int>{-50, -50, -50};
}

void AlignmentToneTest::streamBeepsWholeAtThePaceOfTheReading()
{
    QFETCH(Changes, changes);
    QFETCH(int, totalMs);
    QFETCH(QVector<int>, onsetsMs);
    QFETCH(QVector<int>, readings);

    // In the odd pieces an audio output asks for, and at once: the same samples.
    const QVector<qint16> samples = play(changes, totalMs, 97);
    QCOMPARE(play(changes, totalMs, totalMs * rate / 1000), samples);

    const QVector<BeepFinder::Beep> beeps = BeepFinder::find(samples, rate);
    QVector<int> onsets;
    for (const BeepFinder::Beep& beep : beeps)
        onsets.append(int(std::lround(beep.onsetMs)));
    QCOMPARE(onsets, onsetsMs);
    for (int i = 0; i < beeps.size(); ++i) {
        const BeepFinder::Beep& beep = beeps[i];
        const double meantHz = AlignmentTone::forReading(readings[i])->frequencyHz;
        QVERIFY2(qAbs(beep.frequencyHz - meantHz) < 1.0, qPrintable(beep.describe()));
        QVERIFY2(qAbs(beep.lengthMs - AlignmentTone::beepMs) < 0.5, qPrintable(beep.describe()));
        QVERIFY2(beep.riseMs > 3.5 && beep.riseMs < 4.5 && beep.fallMs > 3.5 && beep.fallMs < 4.5,
                 qPrintable(beep.describe()));
    }
}

void AlignmentToneTest::streamGlidesToANewVolume()
{
    // A beep at -50 dBm (1500 Hz, the steepest tone) while a hand moves the slider to
    // and fro, then holds it at full, then at nothing.
    AlignmentToneStream stream(rate);
    stream.setReading(-50);
    stream.setVolume(0.2);
    stream.restart();
    const auto next = [&stream](int count) {
        QByteArray bytes(2 * count, Qt::Uninitialized);
        stream.render(bytes.data(), count);
        QVector<qint16> samples;
        for (int i = 0; i < count; ++i)
            samples.append(qFromLittleEndian<qint16>(bytes.constData() + 2 * i));
        return samples;
    };
    QVector<qint16> moved = next(rate / 100);
    for (int i = 0; i < 40; ++i) {
        stream.setVolume(i % 2 == 0 ? 1.0 : 0.2);
        moved += next(rate / 1000);
    }
    stream.setVolume(1.0);
    const QVector<qint16> full = next(rate * 15 / 1000);
    stream.setVolume(0.0);
    const QVector<qint16> silenced = next(rate / 4);

    // No step between two samples steeper than the loudest tone itself takes.
    const double steepest = 32767 * 2 * std::sin(3.141592653589793 * 1500 / rate);
    const int step = largestStep(moved + full + silenced);
    QVERIFY2(step <= steepest * 1.02, qPrintable(QString("%1 > %2").arg(step).arg(steepest)));
    const int loudest = *std::max_element(full.begin(), full.end());
    QVERIFY2(loudest > 32767 * 0.9, qPrintable(QString::number(loudest)));
    // Silent once the glide is over, the following beeps too.
    const QVector<qint16> after = silenced.mid(AlignmentToneStream::volumeGlideMs * rate / 1000);
    QCOMPARE(*std::max_element(after.begin(), after.end()), qint16(0));
    QCOMPARE(*std::min_element(after.begin(), after.end()), qint16(0));
}

QTEST_GUILESS_MAIN(AlignmentToneTest)
#include "AlignmentToneTest.moc"
