// What the window does when the router misbehaves: requests left unanswered, a refused
// configuration read, connections that fail, a link that ends under a pending apply.
// Against the simulated router over real sockets, with short answer deadlines.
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
    void unreportedFirmwareResultIsToldOnce();
    void failedConnectionIsToldOnceAndRetriedCalmly_data();
    void failedConnectionIsToldOnceAndRetriedCalmly();
    void retryThatSucceedsClosesTheMessage();
    void linkEndingRightAfterApplyShowsNoApplyingPage();
    void survivesAHostileRouter_data();
    void survivesAHostileRouter();
    void unsolicitedAnswersNeverOverwriteEdits();
};

namespace {

const QString noAnswerTitle = QStringLiteral("Das Gerät antwortet nicht");

QStringList stateNames(const QSignalSpy& spy)
{
    QStringList names;
    for (const QList<QVariant>& arguments : spy)
        names.append(arguments.at(0).toString());
    return names;
}

// The window's problem message while it is up.
QMessageBox* problemBox(MainWindow& window)
{
    auto* box = window.findChild<QMessageBox*>(QStringLiteral("problemBox"));
    return box && box->isVisible() ? box : nullptr;
}

// The longest the event loop went without running a 20 ms timer, while it lives.
class EventLoopWatch : public QObject
{
public:
    EventLoopWatch()
    {
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            longestGap = qMax(longestGap, sinceTick.restart());
            ++ticks;
        });
        sinceTick.start();
        timer.start(20);
    }
    qint64 longestGap = 0;
    int ticks = 0;

private:
    QTimer timer;
    QElapsedTimer sinceTick;
};

enum class Outcome { Editor, NoAnswer, LinkEnded };

} // namespace

Q_DECLARE_METATYPE(Outcome)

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
    WindowRig rig({"--no-answer", request}, AnswerDeadlines::allOf(std::chrono::milliseconds(2000)));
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
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.controller().state(), QString("Discovering"), 10000);
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("close-frame").size(), 1, 5000);
    QCOMPARE(rig.device.events("recv", "LCFG").size(), 1);
    QCOMPARE(rig.requests().last(), QString("LCFG"));
    QCOMPARE(boxes.titles.size(), 1);

    // The next announcement is followed at once: a router that did not answer is not
    // held back like one that could not be reached.
    rig.announce();
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.controller().state(), QString("Connected"), 10000);
}

void LinkProblemTest::unreportedFirmwareResultIsToldOnce()
{
    AnswerDeadlines deadlines;
    deadlines.firmwareResult = std::chrono::milliseconds(2000);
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
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.controller().state(), QString("Discovering"), 10000);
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
    QVERIFY(rig.device.start());
    MessageBoxAnswerer boxes;
    QSignalSpy states(&rig.window.controller(), &ConfigurationAPI::stateChanged);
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
                                          "10 Sekunden erneut."),
             qPrintable(boxes.texts.first()));
    // Closing the message leaves the window listening on the instruction page.
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.controller().state(), QString("Discovering"), 5000);
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    const int announcementsBefore = announcements;

    // The next attempt comes after the pause, however often the router announces; it
    // fails the same way and is not told again.
    QTRY_COMPARE_WITH_TIMEOUT(stateNames(states).count("Connecting"), 2, 30000);
    QVERIFY2(sinceFailure.elapsed() > 8000, qPrintable(QString::number(sinceFailure.elapsed())));
    QVERIFY(announcements - announcementsBefore > 20);
    QTRY_COMPARE_WITH_TIMEOUT(stateNames(states).count("Idle"), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.controller().state(), QString("Discovering"), 5000);
    QCOMPARE(boxes.titles.size(), 1);
}

void LinkProblemTest::retryThatSucceedsClosesTheMessage()
{
    // The router announces before it serves: nobody listens yet, the attempt is refused.
    WindowRig rig;
    QTimer announcer;
    QObject::connect(&announcer, &QTimer::timeout, &rig.window, [&] { rig.announce(); });
    announcer.start(200);
    QTRY_VERIFY_WITH_TIMEOUT(problemBox(rig.window), 15000);
    QVERIFY(problemBox(rig.window)->text().startsWith(
        "Die Verbindung zum KESP Rovured M ist fehlgeschlagen: Das Gerät hat die Verbindung abgelehnt."));
    // The message stays up while the window listens beneath it.
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.controller().state(), QString("Discovering"), 5000);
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

    QTRY_COMPARE_WITH_TIMEOUT(rig.window.controller().state(), QString("Discovering"), 10000);
    const int pagesAtEnd = pages.count();
    // Proving that something does not happen takes waiting past the moment it would:
    // the apply timer runs 800 ms.
    QTest::qWait(1500);
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
    for (int i = pagesAtEnd; i < pages.count(); ++i)
        QVERIFY(pages[i][0].toInt() != MainWindow::ApplyingPage);
}

void LinkProblemTest::survivesAHostileRouter_data()
{
    QTest::addColumn<QStringList>("deviceArguments");
    QTest::addColumn<QByteArray>("configuration");
    QTest::addColumn<Outcome>("outcome");
    // Answers nobody can take: the configuration read runs into its deadline.
    QTest::newRow("text answers") << QStringList{"--text-answers"} << QByteArray() << Outcome::NoAnswer;
    QTest::newRow("wrong correlation numbers") << QStringList{"--wrong-correlation"} << QByteArray()
                                               << Outcome::NoAnswer;
    QTest::newRow("frame length that lies") << QStringList{"--lying-length", "1000"} << QByteArray()
                                            << Outcome::NoAnswer;
    // Floods: the window keeps running and the deadline still ends the connection.
    QTest::newRow("flood of small frames") << QStringList{"--flood", "10"} << QByteArray() << Outcome::NoAnswer;
    QTest::newRow("flood of maximum-size messages")
        << QStringList{"--flood", "32000000"} << QByteArray() << Outcome::NoAnswer;
    QTest::newRow("flood of pings") << QStringList{"--ping-flood"} << QByteArray() << Outcome::NoAnswer;
    // A frame longer than any message we take ends the connection at its header.
    QTest::newRow("frame length beyond the limit") << QStringList{"--lying-length", "4000000000"} << QByteArray()
                                                   << Outcome::LinkEnded;
    // Slow or strange, but answers: the configuration shows.
    QTest::newRow("answers dripped a byte at a time") << QStringList{"--drip", "1"} << QByteArray()
                                                      << Outcome::Editor;
    QTest::newRow("control characters and bytes that are not UTF-8")
        << QStringList() << QByteArray("network.mobile.apn=in\x1b[2J\x07ter\rnet\xff\xfe\xc3\n"
                                       "wireless.radio0_ap.ssid=\x1b]0;owned\x07\x01\x7f\xed\xa0\x80\n")
        << Outcome::Editor;
    QTest::newRow("junk before the answers") << QStringList{"--junk"} << QByteArray() << Outcome::Editor;
}

void LinkProblemTest::survivesAHostileRouter()
{
    QFETCH(QStringList, deviceArguments);
    QFETCH(QByteArray, configuration);
    QFETCH(Outcome, outcome);
    QTemporaryDir directory;
    if (!configuration.isEmpty()) {
        QFile file(directory.filePath("config"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(configuration);
        file.close();
        deviceArguments << "--config" << file.fileName();
    }
    WindowRig rig(deviceArguments, AnswerDeadlines::allOf(std::chrono::milliseconds(4000)));
    QVERIFY(rig.device.start());
    MessageBoxAnswerer boxes;
    EventLoopWatch watch;
    QSignalSpy states(&rig.window.controller(), &ConfigurationAPI::stateChanged);
    rig.announce();
    QTRY_VERIFY_WITH_TIMEOUT(stateNames(states).contains("Connected") || stateNames(states).contains("Idle"), 10000);

    switch (outcome) {
    case Outcome::Editor:
        QTRY_COMPARE_WITH_TIMEOUT(rig.window.currentIndex(), int(MainWindow::EditorPage), 20000);
        QVERIFY(field<QLineEdit>(rig.window, "apn")->text().startsWith("in"));
        QCOMPARE(boxes.titles, QStringList());
        break;
    case Outcome::NoAnswer:
        QTRY_COMPARE_WITH_TIMEOUT(boxes.titles, QStringList{noAnswerTitle}, 30000);
        QVERIFY2(boxes.texts.first().startsWith("Das Gerät antwortet nicht: Es hat seine Konfiguration nicht"),
                 qPrintable(boxes.texts.first()));
        QTRY_COMPARE_WITH_TIMEOUT(rig.window.controller().state(), QString("Discovering"), 15000);
        QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
        QCOMPARE(boxes.titles.size(), 1);
        break;
    case Outcome::LinkEnded:
        QTRY_VERIFY_WITH_TIMEOUT(stateNames(states).contains("Idle"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.window.controller().state(), QString("Discovering"), 5000);
        QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
        break;
    }
    // However fast the router sent, the event loop kept its turn: the window repainted
    // and its timers ran. A frozen loop shows as a gap of seconds.
    QVERIFY(watch.ticks > 0);
    QVERIFY2(watch.longestGap < 1500, qPrintable(QString("event loop stood still for %1 ms").arg(watch.longestGap)));
}

void LinkProblemTest::unsolicitedAnswersNeverOverwriteEdits()
{
    // Every 100 ms the router sends an answer nobody asked for: its configuration, a
    // write's confirmation, a status, a firmware result.
    WindowRig rig({"--unsolicited", "100"});
    QVERIFY(rig.device.start());
    MessageBoxAnswerer boxes;
    QVERIFY(rig.showConfiguration());
    auto* lanAddress = field<QLineEdit>(rig.window, "lanAddress");
    typeInto(lanAddress, "192.168.1.77");
    const int sent = rig.device.events("send", "SGRS").size();
    QTRY_VERIFY_WITH_TIMEOUT(rig.device.events("send", "SGRS").size() >= sent + 3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.device.events("send", "FURS").size() >= 2, 10000);
    QCOMPARE(lanAddress->text(), QString("192.168.1.77"));
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::EditorPage));
    QCOMPARE(rig.window.controller().state(), QString("Connected"));
    QVERIFY(field<QPushButton>(rig.window, "applyButton")->isEnabled());
    QCOMPARE(boxes.titles, QStringList());
}

QTEST_MAIN(LinkProblemTest)
#include "LinkProblemTest.moc"
