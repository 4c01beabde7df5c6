// The antenna alignment view: what it says of a reading, the one best value it holds
// until reset or closed (its headline and its chart alike), its bar's colour by quality,
// and its tone switch and volume without an audio output (as on a build server or a
// virtual display).
#include <model/SignalQuality.h>
#include <widgets/AlignmentView.h>
#include <widgets/KespColors.h>
#include <widgets/SignalBarWidget.h>
#include <widgets/SignalChartWidget.h>

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <optional>

Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(SignalQuality::Level)

namespace {

QString text(const AlignmentView& view, const char* name)
{
    auto* label = view.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// The best value the view's chart shows in its header and as its dashed line.
std::optional<int> chartsBest(const AlignmentView& view)
{
    auto* chart = view.findChild<SignalChartWidget*>(QStringLiteral("alignmentChart"));
    return chart ? chart->best() : std::optional<int>(-999);
}

} // namespace

class AlignmentViewTest : public QObject
{
    Q_OBJECT

private slots:
    void saysTheReadingAndHoldsTheBest();
    void barTakesTheColourOfTheQuality_data();
    void barTakesTheColourOfTheQuality();
    void escapeCloses();
    void toneSwitchSaysWhyWithoutAudio();
};

void AlignmentViewTest::saysTheReadingAndHoldsTheBest()
{
    QWidget window;
    window.resize(800, 600);
    auto* view = new AlignmentView(&window);
    window.show();
    // Readings while it is closed go to the chart only; the best starts with the opening.
    view->addReading(-55, QStringLiteral("Verbunden"));
    view->open();
    QVERIFY(view->isVisible());
    QCOMPARE(view->geometry(), window.rect());
    QCOMPARE(text(*view, "alignmentBest"), QString("Bestwert -"));
    // The chart holds the -55 from before the opening, but shows the view's best, not its own.
    QCOMPARE(chartsBest(*view), std::optional<int>());

    view->addReading(-67, QStringLiteral("Verbunden (LTE)"));
    QCOMPARE(text(*view, "alignmentValue"), QString("-67"));
    QCOMPARE(text(*view, "alignmentQuality"), QString("gut"));
    QCOMPARE(text(*view, "alignmentModemState"), QString("Verbunden (LTE)"));
    QCOMPARE(text(*view, "alignmentBest"), QString("Bestwert -67 dBm, gerade eben"));
    QCOMPARE(chartsBest(*view), std::optional<int>(-67));
    QVERIFY(view->findChild<QLabel*>("alignmentValue")->font().pointSize() >= 72);

    view->addReading(-80, QStringLiteral("Verbunden (LTE)"));
    QCOMPARE(text(*view, "alignmentValue"), QString("-80"));
    QCOMPARE(view->best(), std::optional<int>(-67));
    QCOMPARE(chartsBest(*view), std::optional<int>(-67));
    view->addReading(std::nullopt, QStringLiteral("Initialisierung"));
    QCOMPARE(text(*view, "alignmentValue"), QString("-"));
    QCOMPARE(text(*view, "alignmentQuality"), QString("kein Signal"));
    QCOMPARE(view->best(), std::optional<int>(-67));
    // How long ago it was seen moves on between readings.
    QTRY_VERIFY_WITH_TIMEOUT(QRegularExpression("^Bestwert -67 dBm, vor [1-9] s$").match(text(*view, "alignmentBest")).hasMatch(),
                             5000);
    view->addReading(-61, QStringLiteral("Verbunden (LTE)"));
    QCOMPARE(text(*view, "alignmentBest"), QString("Bestwert -61 dBm, gerade eben"));

    view->resetBest();
    QCOMPARE(text(*view, "alignmentBest"), QString("Bestwert -"));
    QCOMPARE(chartsBest(*view), std::optional<int>());
    view->addReading(-70, QStringLiteral("Verbunden (LTE)"));
    QCOMPARE(view->best(), std::optional<int>(-70));

    // Closing forgets it: the next opening starts afresh.
    view->dismiss();
    view->addReading(-50, QStringLiteral("Verbunden (LTE)"));
    view->open();
    QCOMPARE(view->best(), std::optional<int>());
    QCOMPARE(chartsBest(*view), std::optional<int>());
}

void AlignmentViewTest::barTakesTheColourOfTheQuality_data()
{
    QTest::addColumn<std::optional<int>>("dBm");
    QTest::addColumn<SignalQuality::Level>("level");
    QTest::addColumn<double>("filled");

    using Level = SignalQuality::Level;
    QTest::newRow("-50") << std::optional<int>(-50) << Level::Excellent << 1.0;
    QTest::newRow("-70") << std::optional<int>(-70) << Level::Good << 2.0 / 3;
    QTest::newRow("-80") << std::optional<int>(-80) << Level::Fair << 0.5;
    QTest::newRow("-100") << std::optional<int>(-100) << Level::Poor << 1.0 / 6;
    QTest::newRow("-120, below the bar") << std::optional<int>(-120) << Level::Poor << 0.0;
    QTest::newRow("no reading") << std::optional<int>() << Level::None << 0.0;
}

void AlignmentViewTest::barTakesTheColourOfTheQuality()
{
    QFETCH(std::optional<int>, dBm);
    QFETCH(SignalQuality::Level, level);
    QFETCH(double, filled);
    SignalBarWidget bar;
    bar.setReading(dBm);
    QCOMPARE(bar.fillColour(), KespColors::signalColour(level));
    QVERIFY(qAbs(bar.filled() - filled) < 1e-9);
    // Each quality has a colour of its own.
    using Level = SignalQuality::Level;
    for (const Level other : {Level::None, Level::Poor, Level::Fair, Level::Good, Level::Excellent}) {
        if (other != level)
            QVERIFY(KespColors::signalColour(other) != KespColors::signalColour(level));
    }
}

void AlignmentViewTest::escapeCloses()
{
    QWidget window;
    window.resize(800, 600);
    auto* view = new AlignmentView(&window);
    window.show();
    QSignalSpy closed(view, &AlignmentView::closed);
    view->open();
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(view->isHidden());
    QCOMPARE(closed.size(), 1);
}

void AlignmentViewTest::toneSwitchSaysWhyWithoutAudio()
{
    AlignmentView view;
    auto* toneSwitch = view.findChild<QCheckBox*>("alignmentTone");
    QVERIFY(toneSwitch);
    // The audio output is looked for when the view first opens.
    view.open();
    QCOMPARE(toneSwitch->isChecked(), false);
    QCOMPARE(toneSwitch->isEnabled(), view.tone().available());
    if (view.tone().available())
        QSKIP("this machine has an audio output; the switch is usable here");
    const QString why("Kein Audioausgang gefunden: Der Ton steht nicht zur Verfügung.");
    QCOMPARE(toneSwitch->toolTip(), why);
    // The volume is greyed with it, its label too, so that nothing looks usable.
    auto* volume = view.findChild<QSlider*>("alignmentVolume");
    auto* volumeLabel = view.findChild<QLabel*>("alignmentVolumeLabel");
    QVERIFY(volume && volumeLabel);
    QVERIFY(!volume->isEnabled());
    QVERIFY(!volumeLabel->isEnabled());
    QCOMPARE(volume->toolTip(), why);
    QCOMPARE(volumeLabel->text(), QString("Lautstärke"));
    // Switched on regardless, it stays silent.
    view.tone().setOn(true);
    view.tone().setReading(-60);
    QVERIFY(!view.tone().beep());
}

QTEST_MAIN(AlignmentViewTest)
#include "AlignmentViewTest.moc"
