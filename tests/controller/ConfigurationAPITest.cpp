// The window's layer over the router link, against the simulated router.
#include <controller/ConfigurationAPI.h>

#include "LinkRig.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace primitive = kesp::connect::primitive;

class ConfigurationAPITest : public QObject
{
    Q_OBJECT

private:
    struct Rig : LinkRig<ConfigurationAPI>
    {
        Rig() : LinkRig({}, nullptr, QString(), freeSharedPort()) {}
    };

private slots:
    void linkKeepsRunningUnderModalDialog();
};

void ConfigurationAPITest::linkKeepsRunningUnderModalDialog()
{
    Rig rig;
    QVERIFY(rig.device.start());
    QVERIFY(connectToAnnouncedDevice(rig.api));

    // Poll the status as the window does.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &rig.api, [&] { rig.api.sendRequest(primitive::STRQ, 1, {}); });
    poll.start(1000);

    int statusAnswers = 0;
    int answersWhileOpen = 0;
    bool boxShown = false;
    // Opening a modal box inside the response slot runs a nested event loop. The test checks that
    // the link's timers and socket keep working inside it, so status answers keep arriving and
    // keep-alives keep going out.
    QObject::connect(&rig.api, &ConfigurationAPI::responseReceived, &rig.api, [&](int primitive) {
        if (primitive != int(kesp::connect::primitive::STRS))
            return;
        ++statusAnswers;
        if (boxShown) {
            ++answersWhileOpen;
            return;
        }
        boxShown = true;
        QMessageBox box(QMessageBox::Warning, "PIN", "modal");
        // Closes the box after ten seconds; with a poll every second, at least five answers must
        // arrive meanwhile.
        QTimer::singleShot(10000, &box, &QMessageBox::accept);
        box.exec();
        boxShown = false;
    });

    // Waits up to 5 s for the first status answer, which opens the box, then up to 15 s for its
    // ten-second auto-accept.
    QTRY_VERIFY_WITH_TIMEOUT(statusAnswers >= 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!boxShown, 15000);
    QVERIFY2(answersWhileOpen >= 5, qPrintable(QString("%1 answers while open").arg(answersWhileOpen)));

    // Keep-alives kept leaving every ~4 s while the box was open, and the link stayed up.
    const QList<QJsonObject> keepAlives = rig.device.events("recv", "KALV");
    QVERIFY(keepAlives.size() >= 3);
    for (int i = 1; i < keepAlives.size(); ++i) {
        // Gaps are taken between consecutive keep-alives the simulated device received, from their
        // 't' field in milliseconds; any gap of 6 s or more fails.
        const qint64 gap = keepAlives[i].value("t").toVariant().toLongLong()
            - keepAlives[i - 1].value("t").toVariant().toLongLong();
        QVERIFY2(gap < 6000, qPrintable(QString("keep-alive gap %1 ms").arg(gap)));
    }
    QCOMPARE(rig.api.state(), QString("Connected"));
}

QTEST_MAIN(ConfigurationAPITest)
#include "ConfigurationAPITest.moc"
