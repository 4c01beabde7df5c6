// The window against a router gone wrong: answers in the wrong form, floods, frames that
// lie, answers nobody asked for. Whatever it sends, the window keeps running, tells of
// it at most once and never lets it overwrite what the user typed. Against the
// simulated router over real sockets, with short answer deadlines.
#include "EventLoopWatch.h"
#include "MessageBoxAnswerer.h"
#include "WindowRig.h"

#include <resources/KespResources.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class WindowHostileRouterTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void survivesAHostileRouter_data();
    void survivesAHostileRouter();
    void unsolicitedAnswersNeverOverwriteEdits();
};

namespace {

const QString noAnswerTitle = QStringLiteral("Das Gerät antwortet nicht");

// Short enough that waiting for one to pass costs the test little, long enough that a
// router on this machine answers well within it however busy the machine is.
constexpr std::chrono::milliseconds shortDeadline{1500};

enum class Outcome { Editor, NoAnswer };

} // namespace

Q_DECLARE_METATYPE(Outcome)

void WindowHostileRouterTest::initTestCase()
{
    initKespResources();
}

void WindowHostileRouterTest::survivesAHostileRouter_data()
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
    // Floods, and a frame longer than any message taken, are the link's to survive
    // (tests/session); the window shows their outcomes as it shows these.
    // Slow or strange, but answers: the configuration shows.
    QTest::newRow("answers dripped a byte at a time") << QStringList{"--drip", "1"} << QByteArray()
                                                      << Outcome::Editor;
    QTest::newRow("control characters and bytes that are not UTF-8")
        << QStringList() << QByteArray("network.mobile.apn=in\x1b[2J\x07ter\rnet\xff\xfe\xc3\n"
                                       "wireless.radio0_ap.ssid=\x1b]0;owned\x07\x01\x7f\xed\xa0\x80\n")
        << Outcome::Editor;
    QTest::newRow("junk before the answers") << QStringList{"--junk"} << QByteArray() << Outcome::Editor;
}

void WindowHostileRouterTest::survivesAHostileRouter()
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
    // Rows that end at the deadline wait for the short one; the others get the time
    // their slow answers need.
    WindowRig rig(deviceArguments,
                  AnswerDeadlines::allOf(outcome == Outcome::NoAnswer ? shortDeadline : std::chrono::milliseconds(4000)));
    QVERIFY(rig.device.start());
    MessageBoxAnswerer boxes;
    EventLoopWatch watch;
    QSignalSpy states(&rig.window.workflow(), &RouterWorkflow::stateChanged);
    rig.announce();
    QTRY_VERIFY_WITH_TIMEOUT(stateNames(states).contains("Reading") || stateNames(states).contains("Idle"), 10000);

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
        QTRY_COMPARE_WITH_TIMEOUT(rig.window.workflow().state(), RouterWorkflow::State::Listening, 15000);
        QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
        QCOMPARE(boxes.titles.size(), 1);
        break;
    }
    // However fast the router sent, the event loop kept its turn: the window repainted
    // and its timers ran. A frozen loop shows as a gap of seconds.
    QVERIFY(watch.ticks > 0);
    QVERIFY2(watch.longestGap < 1500, qPrintable(QString("event loop stood still for %1 ms").arg(watch.longestGap)));
}

void WindowHostileRouterTest::unsolicitedAnswersNeverOverwriteEdits()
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
    QVERIFY(rig.window.workflow().connected());
    QVERIFY(field<QPushButton>(rig.window, "applyButton")->isEnabled());
    QCOMPARE(boxes.titles, QStringList());
}

QTEST_MAIN(WindowHostileRouterTest)
#include "WindowHostileRouterTest.moc"
