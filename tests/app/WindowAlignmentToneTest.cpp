// The alignment tone as a technician hears it: the window's alignment view with "Ton"
// ticked while the router reports -77 dBm and then -55 dBm, played into a sound server
// of the test's own and recorded from it. Every beep must sound whole (its full length,
// faded in and out), at the pitch of its reading, and one period after the one before,
// from the first beep on, however often the switch was ticked before.
//
// Without a sound server to start the test skips; CI installs one and fails instead.
// With KESP_TONE_PLOT=FILE.png it also draws the two readings' recordings there.
#include "WindowRig.h"

#include "BeepFinder.h"
#include "PulseAudioServer.h"
#include "RecordingPlot.h"
#include "SinkRecorder.h"

#include <model/AlignmentTone.h>
#include <resources/KespResources.h>
#include <widgets/AlignmentView.h>

#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

struct Reading
{
    int dBm;
    AlignmentTone::Beep beep;
    QVector<BeepFinder::Beep> heard;
};

bool hasPitchOf(const BeepFinder::Beep& heard, const AlignmentTone::Beep& meant)
{
    return qAbs(heard.frequencyHz - meant.frequencyHz) <= meant.frequencyHz * 0.005;
}

double mean(const QVector<double>& values)
{
    double sum = 0;
    for (const double value : values)
        sum += value;
    return values.isEmpty() ? 0 : sum / values.size();
}

} // namespace

class WindowAlignmentToneTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void beepsAreEvenWholeAndFadedFromTheFirst();

private:
    std::unique_ptr<PulseAudioServer> sound;
};

void WindowAlignmentToneTest::initTestCase()
{
    initKespResources();
    sound = std::make_unique<PulseAudioServer>(AlignmentTonePlayer::sampleRate);
    QString whyNot;
    if (sound->start(&whyNot))
        return;
    // scripts/install-deps installs the sound server, so CI has one.
    if (qEnvironmentVariable("CI") == QLatin1String("true"))
        QFAIL(qPrintable("no sound server under CI: " + whyNot));
    QSKIP(qPrintable("no audio system to record the tone from: " + whyNot));
}

void WindowAlignmentToneTest::beepsAreEvenWholeAndFadedFromTheFirst()
{
    // The router reports -77 dBm for its first answers, then -55 dBm.
    QTemporaryDir folder;
    const QString script = writeFile(folder, "two-readings.status",
                                     QByteArray("interface.mobile.rssi=-77\n\n").repeated(5)
                                         + "interface.mobile.rssi=-55\n");
    WindowRig rig({"--status-script", script});
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    field<QPushButton>(rig.window, "alignAntennaButton")->click();
    auto* view = rig.window.findChild<AlignmentView*>();
    QVERIFY(view && view->isVisible());
    AlignmentTonePlayer& tone = view->tone();
    QVERIFY2(tone.available(), "the window found no audio output on the test's sound server");
    auto* toneSwitch = field<QCheckBox>(rig.window, "alignmentTone");
    QVERIFY(toneSwitch->isEnabled());

    // Ticked on and off, as someone trying the switch might: the audio system grants the
    // same buffer each time (what it grants for the one size asked for).
    QList<int> buffers;
    for (int i = 0; i < 4; ++i) {
        toneSwitch->click();
        QTest::qWait(100);
        buffers.append(tone.grantedBufferMs());
        toneSwitch->click();
    }
    qInfo() << "buffer granted at each switching on (ms):" << buffers;
    for (const int buffer : buffers) {
        QCOMPARE(buffer, buffers.first());
        QVERIFY2(buffer >= AlignmentTonePlayer::bufferMs / 2 && buffer <= AlignmentTonePlayer::bufferMs * 3 / 2,
                 qPrintable(QString::number(buffer)));
    }

    SinkRecorder recorder(*sound);
    QVERIFY2(recorder.start(), qPrintable(recorder.errors()));
    toneSwitch->click();
    Reading weak{-77, *AlignmentTone::forReading(-77), {}};
    Reading strong{-55, *AlignmentTone::forReading(-55), {}};
    const auto heardAt = [&recorder](const Reading& reading) {
        int count = 0;
        for (const BeepFinder::Beep& beep : BeepFinder::find(recorder.samples(), AlignmentTonePlayer::sampleRate))
            count += hasPitchOf(beep, reading.beep) ? 1 : 0;
        return count;
    };
    QTRY_VERIFY_WITH_TIMEOUT(heardAt(strong) >= 9, 20000);
    const QVector<qint16> samples = recorder.samples();
    toneSwitch->click();
    recorder.stop();

    const QVector<BeepFinder::Beep> beeps = BeepFinder::find(samples, AlignmentTonePlayer::sampleRate);
    QVERIFY(!beeps.isEmpty());
    QVector<const AlignmentTone::Beep*> meant;
    for (const BeepFinder::Beep& beep : beeps) {
        const QString what = beep.describe();
        // Each at the pitch of one of the two readings, the weaker before the stronger.
        if (hasPitchOf(beep, weak.beep)) {
            QVERIFY2(strong.heard.isEmpty(), qPrintable("-77 dBm again after -55 dBm: " + what));
            weak.heard.append(beep);
            meant.append(&weak.beep);
        } else {
            QVERIFY2(hasPitchOf(beep, strong.beep), qPrintable("a beep of neither reading's pitch: " + what));
            strong.heard.append(beep);
            meant.append(&strong.beep);
        }
        // Whole and faded: 70 ms, rising and falling over about 4 of the 5 ms of fade.
        QVERIFY2(qAbs(beep.lengthMs - AlignmentTone::beepMs) <= 1.0, qPrintable(what));
        QVERIFY2(beep.riseMs >= 3.0 && beep.riseMs <= 5.0, qPrintable(what));
        QVERIFY2(beep.fallMs >= 3.0 && beep.fallMs <= 5.0, qPrintable(what));
    }
    // One period of its reading from each beep to the next, the first two included: no
    // burst, no gap, no 25 ms steps. The period is the reading's when a beep starts.
    for (int i = 0; i + 1 < beeps.size(); ++i) {
        const double spacing = beeps[i + 1].onsetMs - beeps[i].onsetMs;
        QVERIFY2(qAbs(spacing - meant[i]->periodMs) <= 2.0,
                 qPrintable(QString("%1 ms after the beep %2; %3 ms meant")
                                .arg(spacing, 0, 'f', 1)
                                .arg(beeps[i].describe())
                                .arg(meant[i]->periodMs)));
    }
    QVERIFY2(weak.heard.size() >= 3, qPrintable(QString::number(weak.heard.size())));
    QVERIFY(strong.heard.size() >= 9);

    QVector<RecordingPlot::Row> rows;
    for (const Reading* reading : {&weak, &strong}) {
        QVector<double> spacings, lengths, pitches, rises;
        for (int i = 0; i < reading->heard.size(); ++i) {
            const BeepFinder::Beep& beep = reading->heard[i];
            if (i + 1 < reading->heard.size())
                spacings.append(reading->heard[i + 1].onsetMs - beep.onsetMs);
            lengths.append(beep.lengthMs);
            pitches.append(beep.frequencyHz);
            rises.append(beep.riseMs);
        }
        const QString figures = QStringLiteral("%1 dBm: %2 beeps, every %3 ms (%4 to %5; %6 meant), %7 ms long, "
                                               "%8 Hz (%9 meant), rising from 10 to 90 % in %10 ms")
                                    .arg(reading->dBm)
                                    .arg(reading->heard.size())
                                    .arg(mean(spacings), 0, 'f', 1)
                                    .arg(*std::min_element(spacings.begin(), spacings.end()), 0, 'f', 1)
                                    .arg(*std::max_element(spacings.begin(), spacings.end()), 0, 'f', 1)
                                    .arg(reading->beep.periodMs)
                                    .arg(mean(lengths), 0, 'f', 1)
                                    .arg(mean(pitches), 0, 'f', 1)
                                    .arg(reading->beep.frequencyHz, 0, 'f', 1)
                                    .arg(mean(rises), 0, 'f', 2);
        qInfo().noquote() << figures;
        rows.append({figures, samples, reading->heard.first().onsetMs, 1700});
    }
    const QString plot = qEnvironmentVariable("KESP_TONE_PLOT");
    if (!plot.isEmpty())
        QVERIFY2(RecordingPlot::write(plot, rows, AlignmentTonePlayer::sampleRate), qPrintable(plot));
}

QTEST_MAIN(WindowAlignmentToneTest)
#include "WindowAlignmentToneTest.moc"
