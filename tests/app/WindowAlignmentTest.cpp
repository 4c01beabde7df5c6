// The window with the antenna alignment view open: the status is read every second,
// and every 2 s again once it is closed (the router's frame log shows when each request
// arrived). Runs without an audio output, as on a build server.
#include "WindowRig.h"

#include <resources/KespResources.h>
#include <widgets/AlignmentView.h>

#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

#include <algorithm>

namespace {

// The steps between the status requests that arrived after `fromMs` of the log's clock.
QList<qint64> statusSteps(const SimulatorProcess& device, qint64 fromMs)
{
    QList<qint64> times;
    for (const QJsonObject& event : device.events("recv", "STRQ")) {
        const qint64 at = qint64(event.value("t").toDouble());
        if (at >= fromMs)
            times.append(at);
    }
    QList<qint64> steps;
    for (int i = 1; i < times.size(); ++i)
        steps.append(times[i] - times[i - 1]);
    return steps;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values[values.size() / 2];
}

qint64 lastEventTime(const SimulatorProcess& device)
{
    const QList<QJsonObject> events = device.events();
    return events.isEmpty() ? 0 : qint64(events.last().value("t").toDouble());
}

} // namespace

class WindowAlignmentTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initKespResources(); }
    void statusIsReadEverySecondWhileTheViewIsOpen();
};

void WindowAlignmentTest::statusIsReadEverySecondWhileTheViewIsOpen()
{
    // A signal that moves, as an antenna being turned.
    QTemporaryDir folder;
    const QString script = writeFile(folder, "moving.status",
                                     "interface.mobile.rssi=-95\n\ninterface.mobile.rssi=-90\n\n"
                                     "interface.mobile.rssi=-85\n\ninterface.mobile.rssi=-70\n\n"
                                     "interface.mobile.rssi=-75\n");
    WindowRig rig({"--status-script", script});
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());

    auto* open = field<QPushButton>(rig.window, "alignAntennaButton");
    QVERIFY(open);
    open->click();
    auto* view = rig.window.findChild<AlignmentView*>();
    QVERIFY(view && view->isVisible());
    // Without an audio output the program runs on, the tone switch greyed.
    QCOMPARE(field<QCheckBox>(rig.window, "alignmentTone")->isEnabled(), view->tone().available());
    const qint64 opened = lastEventTime(rig.device);
    QTest::qWait(5500);
    const QList<qint64> whileOpen = statusSteps(rig.device, opened);
    QTRY_COMPARE_WITH_TIMEOUT(view->best(), std::optional<int>(-70), 5000);

    field<QPushButton>(rig.window, "alignmentClose")->click();
    QVERIFY(view->isHidden());
    const qint64 closed = lastEventTime(rig.device);
    QTest::qWait(7000);
    const QList<qint64> afterClosing = statusSteps(rig.device, closed);

    // Generous margins: a busy machine delays a timer, it does not hurry one.
    QVERIFY2(whileOpen.size() >= 3, qPrintable(QString::number(whileOpen.size())));
    QVERIFY2(median(whileOpen) >= 800 && median(whileOpen) <= 1500, qPrintable(QString::number(median(whileOpen))));
    QVERIFY2(afterClosing.size() >= 2, qPrintable(QString::number(afterClosing.size())));
    QVERIFY2(median(afterClosing) >= 1800 && median(afterClosing) <= 3000,
             qPrintable(QString::number(median(afterClosing))));
    // Never faster than every half second.
    for (const qint64 step : whileOpen + afterClosing)
        QVERIFY2(step >= 450, qPrintable(QString::number(step)));
}

QTEST_MAIN(WindowAlignmentTest)
#include "WindowAlignmentTest.moc"
