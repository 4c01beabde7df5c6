// The antenna alignment's pure parts: the quality of a reading, the tone it sounds as,
// and the tone's samples.
#include <model/AlignmentTone.h>
#include <model/SignalQuality.h>

#include <QtEndian>
#include <QtTest>

#include <optional>

Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(SignalQuality::Level)

namespace {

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

QTEST_GUILESS_MAIN(AlignmentToneTest)
#include "AlignmentToneTest.moc"
