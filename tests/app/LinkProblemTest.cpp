// What the window does when the link fails: requests left unanswered, connections that
// fail, a link that ends under a pending apply. Against the simulated router over real
// sockets, with short answer deadlines.
#include "FirmwareImageBytes.h"
#include "MessageBoxAnswerer.h"
#include "WindowRig.h"

#include <resources/KespResources.h>
#include <widgets/FirmwareUploadDialog.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class LinkProblemTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unansweredRequestIsToldAndEndsTheConfiguration_data();
    void unansweredRequestIsToldAndEndsTheConfiguration();
    void configurationNeverReadIsToldAsTheConfigurationRead_data();
    void configurationNeverReadIsToldAsTheConfigurationRead();
    void unreportedFirmwareResultIsToldOnce();
    void failedConnectionIsToldOnceAndRetriedCalmly_data();
    void failedConnectionIsToldOnceAndRetriedCalmly();
    void retryThatSucceedsClosesTheMessage();
    void linkEndingRightAfterApplyShowsNoApplyingPage();
};

namespace {

const QString noAnswerTitle = QStringLiteral("Das Gerät antwortet nicht");

// Short enough that waiting for one to pass costs the test little, long enough that a
// router on this machine answers well within it however busy the machine is.
constexpr std::chrono::milliseconds shortDeadline{1500};
// The window's pause before it tries a router again whose connection failed.
constexpr std::chrono::milliseconds retryInterval{2000};

// The window's problem message while it is up.
QMessageBox* problemBox(MainWindow& window)
{
    auto* box = window.findChild<QMessageBox*>(QStringLiteral("problemBox"));
    return box && box->isVisible() ? box : nullptr;
}

} // namespace

void LinkProblemTest::initTestCase()
{
    initKespResources();
}

void LinkProblemTest::unansweredRequestIsToldAndEndsTheConfiguration_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("showsEditorFirst");
    QTest::addColumn<QString>("says");
    QTest::newRow("configuration read") << "SGRQ" << false
                                        << "Das Gerät antwortet nicht: Es hat seine Konfiguration nicht rechtzeitig "
                                           "gesendet. Die Konfiguration wurde beendet.";
    QTest::newRow("status read") << "STRQ" << true
                                 << "Das Gerät antwortet nicht: Es hat seinen Status nicht rechtzeitig gemeldet. Die "
                                    "Konfiguration wurde beendet.";
    QTest::newRow("write") << "SSCQ" << true
                           << "Das Gerät antwortet nicht: Es hat das Speichern der Änderungen nicht rechtzeitig "
                              "bestätigt. Die Konfiguration wurde beendet.";
}

void LinkProblemTest::unansweredRequestIsToldAndEndsTheConfiguration()
{
    QFETCH(QString, request);
    QFETCH(bool, showsEditorFirst);
    QFETCH(QString, says);
    WindowRig rig({"--no-answer", request}, AnswerDeadlines::allOf(shortDeadline));
    QVERIFY(rig.device.start());
    MessageBoxAnswerer boxes;
    if (showsEditorFirst) {
        QVERIFY(rig.showConfiguration());
        if (request == "SSCQ") {
            typeInto(field<QLineEdit>(rig.window, "lanAddress"), "192.168.1.3");
            field<QPushButton>(rig.window, "applyButton")->click();
        }
    } else {
        rig.announce();
    }

    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles, QStringList{noAnswerTitle}, 15000);
    QVERIFY2(boxes.texts.first().startsWith(says), qPrintable(boxes.texts.first()));
    // Ended as the cancel button ends it, and listening again on the instruction page.
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.workflow().state(), RouterWorkflow::State::Listening, 10000);
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("close-frame").size(), 1, 5000);
    QCOMPARE(rig.device.events("recv", "LCFG").size(), 1);
    QCOMPARE(rig.requests().last(), QString("LCFG"));
    QCOMPARE(boxes.titles.size(), 1);

    // The next announcement is followed at once: a router that did not answer is not
    // held back like one that could not be reached.
    rig.announce();
    QTRY_VERIFY_WITH_TIMEOUT(rig.window.workflow().connected(), 10000);
}

void LinkProblemTest::configurationNeverReadIsToldAsTheConfigurationRead_data()
{
    QTest::addColumn<QStringList>("deviceArguments");
    QTest::newRow("silent router") << QStringList{"--no-answer", "SGRQ", "--no-answer", "STRQ"};
    QTest::newRow("router flooding junk") << QStringList{"--flood", "10"};
}

void LinkProblemTest::configurationNeverReadIsToldAsTheConfigurationRead()
{
    // As with the real deadlines, the status read sent right after the configuration
    // read runs out first; what the user waits for is the configuration all the same.
    QFETCH(QStringList, deviceArguments);
    AnswerDeadlines deadlines = AnswerDeadlines::allOf(std::chrono::milliseconds(3000));
    deadlines.statusRead = shortDeadline;
    WindowRig rig(deviceArguments, deadlines);
    QVERIFY(rig.device.start());
    MessageBoxAnswerer boxes;
    rig.announce();

    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles, QStringList{noAnswerTitle}, 15000);
    QVERIFY2(boxes.texts.first().startsWith("Das Gerät antwortet nicht: Es hat seine Konfiguration nicht rechtzeitig "
                                            "gesendet."),
             qPrintable(boxes.texts.first()));
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.workflow().state(), RouterWorkflow::State::Listening, 10000);
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
    QCOMPARE(rig.device.events("recv", "LCFG").size(), 1);
    QCOMPARE(boxes.titles.size(), 1);
}

void LinkProblemTest::unreportedFirmwareResultIsToldOnce()
{
    AnswerDeadlines deadlines;
    deadlines.firmwareResult = shortDeadline;
    WindowRig rig({"--no-answer", "FURQ"}, deadlines);
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    QTemporaryDir directory;
    QFile file(directory.filePath("image.qzw"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(FirmwareImageBytes::image(FirmwareImageBytes::data(200000)));
    file.close();
    MessageBoxAnswerer boxes;
    rig.window.uploadFirmware(file.fileName());
    auto* upload = rig.window.findChild<FirmwareUploadDialog*>();
    QVERIFY(upload && upload->isVisible());

    // One message, the one that says what happened; not also the bare failure.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles, QStringList{noAnswerTitle}, 15000);
    QVERIFY2(boxes.texts.first().startsWith("Das Gerät antwortet nicht: Es hat das Ergebnis der Firmware-Übertragung "
                                            "nicht gemeldet."),
             qPrintable(boxes.texts.first()));
    QTRY_VERIFY_WITH_TIMEOUT(!upload->isVisible(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.workflow().state(), RouterWorkflow::State::Listening, 10000);
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
    QCOMPARE(rig.device.events("recv", "LCFG").size(), 1);
    // Whatever else was queued has been shown by now.
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("close-frame").size(), 1, 5000);
    QCOMPARE(boxes.titles.size(), 1);
}

void LinkProblemTest::failedConnectionIsToldOnceAndRetriedCalmly_data()
{
    QTest::addColumn<QStringList>("deviceArguments");
    QTest::addColumn<QString>("cause");
    QTest::newRow("router speaks only TLS 1.1")
        << QStringList{"--tls", "1.1"}
        << "Die Verbindung zum KESP Rovured M ist fehlgeschlagen: Das Gerät verwendet eine veraltete "
           "TLS-Verschlüsselung";
    QTest::newRow("router declines the upgrade")
        << QStringList{"--refuse-upgrade"}
        << "Die Verbindung zum KESP Rovured M ist fehlgeschlagen: Das Gerät hat die Verbindung abgelehnt.";
}

void LinkProblemTest::failedConnectionIsToldOnceAndRetriedCalmly()
{
    QFETCH(QStringList, deviceArguments);
    QFETCH(QString, cause);
    WindowRig rig(deviceArguments);
    rig.window.setRetryInterval(retryInterval);
    QVERIFY(rig.device.start());
    MessageBoxAnswerer boxes;
    QSignalSpy states(&rig.window.workflow(), &RouterWorkflow::stateChanged);
    // The router announces itself several times a second, more often than a real one.
    int announcements = 0;
    QTimer announcer;
    QObject::connect(&announcer, &QTimer::timeout, &rig.window, [&] {
        rig.announce();
        ++announcements;
    });
    announcer.start(200);

    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles, QStringList{"Verbindung fehlgeschlagen"}, 15000);
    QVERIFY2(boxes.texts.first().startsWith(cause), qPrintable(boxes.texts.first()));
    QVERIFY2(boxes.texts.first().endsWith("Solange sich das Gerät meldet, versucht das Konfigurationstool es alle "
                                          "2 Sekunden erneut."),
             qPrintable(boxes.texts.first()));
    // Closing the message leaves the window listening on the instruction page.
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.workflow().state(), RouterWorkflow::State::Listening, 5000);
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    const int announcementsBefore = announcements;

    // The next attempt comes after the pause, however often the router announces; it
    // fails the same way and is not told again.
    QTRY_COMPARE_WITH_TIMEOUT(stateNames(states).count("Connecting"), 2, 30000);
    QVERIFY2(sinceFailure.elapsed() > retryInterval.count() * 3 / 4, qPrintable(QString::number(sinceFailure.elapsed())));
    QVERIFY(announcements - announcementsBefore > 4);
    QTRY_COMPARE_WITH_TIMEOUT(stateNames(states).count("Idle"), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.workflow().state(), RouterWorkflow::State::Listening, 5000);
    QCOMPARE(boxes.titles.size(), 1);
}

void LinkProblemTest::retryThatSucceedsClosesTheMessage()
{
    // The router announces before it serves: nobody listens yet, the attempt is refused.
    WindowRig rig;
    rig.window.setRetryInterval(retryInterval);
    QTimer announcer;
    QObject::connect(&announcer, &QTimer::timeout, &rig.window, [&] { rig.announce(); });
    announcer.start(200);
    QTRY_VERIFY_WITH_TIMEOUT(problemBox(rig.window), 15000);
    QVERIFY(problemBox(rig.window)->text().startsWith(
        "Die Verbindung zum KESP Rovured M ist fehlgeschlagen: Das Gerät hat die Verbindung abgelehnt."));
    // The message stays up while the window listens beneath it.
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.workflow().state(), RouterWorkflow::State::Listening, 5000);
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
    QPointer<QMessageBox> box = problemBox(rig.window);

    QVERIFY(rig.device.start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.currentIndex(), int(MainWindow::EditorPage), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!box || !box->isVisible(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.findChildren<QMessageBox*>().size(), 0, 5000);
}

void LinkProblemTest::linkEndingRightAfterApplyShowsNoApplyingPage()
{
    WindowRig rig({"--delay", "SSCQ:5000"});
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    typeInto(field<QLineEdit>(rig.window, "lanAddress"), "192.168.1.3");
    QSignalSpy pages(&rig.window, &QStackedWidget::currentChanged);
    field<QPushButton>(rig.window, "applyButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("recv", "SSCQ").size(), 1, 5000);
    rig.device.terminate();

    QTRY_COMPARE_WITH_TIMEOUT(rig.window.workflow().state(), RouterWorkflow::State::Listening, 10000);
    const int pagesAtEnd = pages.count();
    // Proving that something does not happen takes waiting past the moment it would:
    // the apply timer runs 800 ms.
    QTest::qWait(1500);
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
    for (int i = pagesAtEnd; i < pages.count(); ++i)
        QVERIFY(pages[i][0].toInt() != MainWindow::ApplyingPage);
}

QTEST_MAIN(LinkProblemTest)
#include "LinkProblemTest.moc"
