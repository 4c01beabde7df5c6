// The window against the simulated router: page flow, the request cycle and the end
// of a configuration, checked on the wire through the router's frame log.
#include "MessageBoxAnswerer.h"
#include "WindowRig.h"

#include <kesp/ToolVersion.h>
#include <resources/KespResources.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

// Qt Test runs initTestCase once and then each test slot in declaration order. Every test builds
// its own WindowRig, so each one starts with a fresh simulated router and a fresh window, and no
// state carries from one test to the next.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void followsTheCycleFromAnnouncementToEditor();
    void pollsTheStatusEveryTwoSeconds();
    void appliesOnlyChangedPairsInKeyOrderAndRereads();
    void lineFeedInAFieldNeverReachesTheRouter();
    void showsApplyingPageWhileTheDeviceTakesLong();
    void valueTheRouterDidNotTakeIsToldOnce();
    void cancelEndsTheConfigurationAndListensAgain();
    void refusedConfigurationReadIsToldAndEndsTheConfiguration();
    void deviceClosingReturnsToInstructionPage();
};

namespace {

// Returns the page index carried by each currentChanged emission the spy has recorded, in the
// order the pages were shown. The spy records only emissions made after it was created, so tests
// create it just before the action they watch.
QList<int> pagesShown(QSignalSpy& spy)
{
    QList<int> pages;
    for (const QList<QVariant>& arguments : spy)
        pages.append(arguments.at(0).toInt());
    return pages;
}

} // namespace

// Registers the resources once, before any test builds a window.
void MainWindowTest::initTestCase()
{
    initKespResources();
}

void MainWindowTest::followsTheCycleFromAnnouncementToEditor()
{
    WindowRig rig;
    // start() returning false means the simulator is not running, and every later step would fail
    // on it.
    QVERIFY(rig.device.start());
    // The version must be three dot-separated numbers, such as "1.4.2". It is checked before the
    // title, so a malformed version fails here and not as a title mismatch.
    QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(kesp::toolVersion).hasMatch());
    QCOMPARE(rig.window.windowTitle(), QString("KESP Rovured Konfigurationstool v%1").arg(kesp::toolVersion));
    QCOMPARE(rig.window.size(), QSize(800, 600));
    // Equal minimum and maximum sizes keep the window fixed at 800 by 600.
    QCOMPARE(rig.window.minimumSize(), rig.window.maximumSize());
    QVERIFY(!(rig.window.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
    QCOMPARE(rig.window.workflow().state(), RouterWorkflow::State::Listening);

    // Created after the rig is built, so the initial instruction page is not recorded; only the
    // page changes caused by showConfiguration are.
    QSignalSpy pages(&rig.window, &QStackedWidget::currentChanged);
    QVERIFY(rig.showConfiguration());
    // Exactly two changes: the connecting page, then the editor, with no other page in between.
    QCOMPARE(pagesShown(pages), (QList<int>{MainWindow::ConnectingPage, MainWindow::EditorPage}));
    QVERIFY(rig.window.workflow().connected());

    // Configuration first, then the status at once.
    QTRY_VERIFY_WITH_TIMEOUT(rig.requests().size() >= 2, 5000);
    QCOMPARE(rig.requests().mid(0, 2), (QStringList{"SGRQ", "STRQ"}));
    const QList<QJsonObject> sgrq = rig.device.events("recv", "SGRQ");
    // The correlation numbers in the log show that the configuration read went out first (0) and
    // the status request second (1).
    QCOMPARE(sgrq.first().value("correlation").toInt(), 0);
    QCOMPARE(rig.device.events("recv", "STRQ").first().value("correlation").toInt(), 1);

    // What the device sent is what the window holds and the editor shows.
    const QList<QJsonObject> sgrs = rig.device.events("send", "SGRS");
    // Exactly one SGRS, so the 28 pairs and the field values below all come from that one read.
    QCOMPARE(sgrs.size(), 1);
    QCOMPARE(rig.window.configuration().size(), 28);
    QCOMPARE(rig.window.configuration().value("network.mobile.apn"), QString("internet"));
    QVERIFY(sgrs.first().value("payload").toString().contains("network.mobile.apn=internet\n"));
    QCOMPARE(field<QLineEdit>(rig.window, "ssid")->text(), QString("Rovured-0001"));
    QCOMPARE(field<QLineEdit>(rig.window, "lanAddress")->text(), QString("192.168.1.1"));
}

void MainWindowTest::pollsTheStatusEveryTwoSeconds()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    // Four STRQ give three gaps. The 15 s limit allows three gaps of up to 4 s each, plus startup.
    QTRY_VERIFY_WITH_TIMEOUT(rig.device.events("recv", "STRQ").size() >= 4, 15000);

    // The first STRQ follows SGRQ at once, the next ones come at the timer's pace. The
    // bounds only tell a 2 s timer from a missing or runaway one.
    const QList<QJsonObject> polls = rig.device.events("recv", "STRQ");
    for (int i = 1; i < 4; ++i) {
        // "t" is the log's clock in ms. For example, t values of 1200 and 3210 give a gap of 2010,
        // which is inside 1000..4000.
        const int gap = polls[i].value("t").toInt() - polls[i - 1].value("t").toInt();
        QVERIFY2(gap >= 1000 && gap <= 4000, qPrintable(QString("gap %1 ms").arg(gap)));
    }
    QCOMPARE(rig.device.events("send", "STRS").size() >= 3, true);
    // The status reached the editor.
    QTRY_VERIFY_WITH_TIMEOUT(field<QLabel>(rig.window, "port2Status")->text() != QLatin1String("..."), 5000);
}

void MainWindowTest::appliesOnlyChangedPairsInKeyOrderAndRereads()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    auto* apply = field<QPushButton>(rig.window, "applyButton");
    auto* reset = field<QPushButton>(rig.window, "resetButton");
    auto* lanAddress = field<QLineEdit>(rig.window, "lanAddress");
    auto* smsCommands = field<QCheckBox>(rig.window, "smsCommands");
    QVERIFY(apply && reset && lanAddress && smsCommands);
    // Nothing has been edited yet, so there is nothing to apply.
    QVERIFY(!apply->isEnabled());

    // An edit enables the buttons; reset re-reads and the field shows the device's value.
    typeInto(lanAddress, "10.0.0.1");
    QVERIFY(apply->isEnabled());
    // Counts the SGRQ received and then waits for the SGRS sent to reach that count plus one. This
    // relies on every earlier read having been answered.
    const int readsBefore = rig.device.events("recv", "SGRQ").size();
    reset->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("send", "SGRS").size(), readsBefore + 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(lanAddress->text(), QString("192.168.1.1"), 5000);
    // After the re-read the form matches the device again, so apply is disabled once more.
    QVERIFY(!apply->isEnabled());

    // Editing back to the loaded value leaves nothing to apply.
    typeInto(lanAddress, "192.168.1.1");
    // The apply button follows whether the form differs from the loaded values, not whether a
    // field was touched.
    QVERIFY(!apply->isEnabled());

    // Two changes, made in the opposite order of their keys.
    typeInto(lanAddress, "192.168.1.2");
    smsCommands->click();
    QVERIFY(apply->isEnabled());
    QSignalSpy pages(&rig.window, &QStackedWidget::currentChanged);
    const int reads = rig.device.events("recv", "SGRQ").size();
    apply->click();

    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("recv", "SSCQ").size(), 1, 5000);
    const QJsonObject write = rig.device.events("recv", "SSCQ").first();
    QCOMPARE(write.value("correlation").toInt(), 2);
    // The written value is the inverse of the box: checked writes 0, unchecked writes 1.
    QCOMPARE(write.value("payload").toString(),
             QString("kesp.control_messages.disabled=%1\nnetwork.lan.ipaddr=192.168.1.2\n")
                 .arg(smsCommands->isChecked() ? 0 : 1));

    // The answer is followed by a fresh read, which refills the editor.
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("send", "SGRS").size(), reads + 1, 5000);
    const QStringList requests = rig.requests();
    // Looks for an SGRQ after the SSCQ's position. If there is none, indexOf gives -1 and the
    // comparison fails.
    QCOMPARE(requests.indexOf("SGRQ", requests.indexOf("SSCQ")) > requests.indexOf("SSCQ"), true);
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.configuration().value("network.lan.ipaddr"), QString("192.168.1.2"), 5000);
    QCOMPARE(lanAddress->text(), QString("192.168.1.2"));
    QVERIFY(!apply->isEnabled());
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::EditorPage));
    // The answer came quickly, so the applying page was never shown.
    QVERIFY(!pagesShown(pages).contains(MainWindow::ApplyingPage));
}

void MainWindowTest::lineFeedInAFieldNeverReachesTheRouter()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    auto* apply = field<QPushButton>(rig.window, "applyButton");
    auto* apnAuto = field<QCheckBox>(rig.window, "apnAuto");
    auto* apnPassword = field<QLineEdit>(rig.window, "apnPassword");
    auto* wifiKey = field<QLineEdit>(rig.window, "wifiKey");
    QVERIFY(apply && apnAuto && apnPassword && wifiKey);
    // Taken before the paste, to show afterwards that the key field rejected it.
    const QString storedKey = rig.window.configuration().value("wireless.radio0_ap.key");

    // A technician pastes a value that carries a second pair after a line feed.
    apnAuto->click();
    QApplication::clipboard()->setText("geheim\nnetwork.lan.ipaddr=999.1.1.1");
    // Each field gets the whole two-line text as a replacement for its selected contents.
    for (QLineEdit* edit : {apnPassword, wifiKey}) {
        edit->setFocus();
        edit->selectAll();
        edit->paste();
    }
    // Neither field kept any part of the paste: the key is unchanged and the password is empty, so
    // the text was not cut at the line feed.
    QCOMPARE(wifiKey->text(), storedKey);
    QVERIFY(apnPassword->text().isEmpty());
    // The same paste without the line feed goes in, so the clipboard did its part.
    QApplication::clipboard()->setText("geheim");
    apnPassword->paste();
    QCOMPARE(apnPassword->text(), QString("geheim"));
    // Return is pressed before apply is checked, so the pasted password is committed to the form.
    QTest::keyClick(apnPassword, Qt::Key_Return);
    QVERIFY(apply->isEnabled());
    apply->click();

    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("recv", "SSCQ").size(), 1, 5000);
    // Only the two intended pairs are written. The forged network.lan.ipaddr never appears.
    QCOMPARE(rig.device.events("recv", "SSCQ").first().value("payload").toString(),
             QString("kesp.apn_detection.disabled=1\nnetwork.mobile.password=geheim\n"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.configuration().value("network.mobile.password"), QString("geheim"), 5000);
    // The address and the key the router holds are still the values from before the paste.
    QCOMPARE(rig.window.configuration().value("network.lan.ipaddr"), QString("192.168.1.1"));
    QCOMPARE(rig.window.configuration().value("wireless.radio0_ap.key"), storedKey);
}

void MainWindowTest::showsApplyingPageWhileTheDeviceTakesLong()
{
    // The simulator holds each SSCQ answer for 3000 ms.
    WindowRig rig({"--delay", "SSCQ:3000"});
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    typeInto(field<QLineEdit>(rig.window, "lanAddress"), "192.168.1.3");
    QSignalSpy pages(&rig.window, &QStackedWidget::currentChanged);
    field<QPushButton>(rig.window, "applyButton")->click();
    // A second press before the answer writes again but starts no second timer.
    field<QPushButton>(rig.window, "applyButton")->click();

    // The applying page must appear within 3 s, and the next line confirms that no answer had been
    // sent by then.
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.currentIndex(), int(MainWindow::ApplyingPage), 3000);
    QCOMPARE(rig.device.events("send", "SSCS").size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.currentIndex(), int(MainWindow::EditorPage), 10000);
    QCOMPARE(pagesShown(pages).mid(0, 2), (QList<int>{MainWindow::ApplyingPage, MainWindow::EditorPage}));
    // Both presses reached the router as writes.
    QCOMPARE(rig.device.events("recv", "SSCQ").size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.configuration().value("network.lan.ipaddr"), QString("192.168.1.3"), 10000);
}

void MainWindowTest::valueTheRouterDidNotTakeIsToldOnce()
{
    // The router answers the write as taken but keeps its LAN address.
    WindowRig rig({"--ignore-key", "network.lan.ipaddr"});
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    // Created after the editor is shown, so the only box recorded is the one caused by the apply.
    // The answerer presses OK to close it.
    MessageBoxAnswerer boxes;
    auto* lanAddress = field<QLineEdit>(rig.window, "lanAddress");
    typeInto(lanAddress, "192.168.1.3");
    typeInto(field<QLineEdit>(rig.window, "ssid"), "Halle C");
    field<QPushButton>(rig.window, "applyButton")->click();

    // Exactly one box, with this title.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles, QStringList{"Nicht übernommen"}, 10000);
    QCOMPARE(boxes.texts.first(),
             QString("Das Gerät hat diese Werte nicht übernommen: „IP Adresse“ auf der Seite „LAN“.\n\nDas "
                     "Konfigurationstool zeigt, was das Gerät jetzt gespeichert hat."));
    // The form shows what the router holds: the address it kept, the SSID it took.
    QCOMPARE(lanAddress->text(), QString("192.168.1.1"));
    // The rest of the write was taken; only the ignored key reverted.
    QCOMPARE(field<QLineEdit>(rig.window, "ssid")->text(), QString("Halle C"));
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::EditorPage));
    QVERIFY(!field<QPushButton>(rig.window, "applyButton")->isEnabled());
    // Told once: the status reads that follow say nothing more.
    QTest::qWait(2500);
    QCOMPARE(boxes.titles.size(), 1);
}

void MainWindowTest::cancelEndsTheConfigurationAndListensAgain()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    // Records every state change, so the test can check that the workflow passed through Idle on
    // its way back to Listening.
    QSignalSpy states(&rig.window.workflow(), &RouterWorkflow::stateChanged);
    field<QPushButton>(rig.window, "cancelButton")->click();

    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("recv", "LCFG").size(), 1, 5000);
    QCOMPARE(rig.device.events("recv", "LCFG").first().value("correlation").toInt(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.workflow().state(), RouterWorkflow::State::Listening, 10000);
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
    // stateNames turns the recorded states into names; the joined list is printed if Idle is
    // missing.
    QVERIFY2(stateNames(states).contains("Idle"), qPrintable(stateNames(states).join(' ')));
    const QList<QJsonObject> closeFrames = rig.device.events("close-frame");
    QCOMPARE(closeFrames.size(), 1);
    // Exactly one close frame, and its "body" entry in the log is false.
    QCOMPARE(closeFrames.first().value("body").toBool(), false);
    // The connection ended after the LCFG, not before.
    QCOMPARE(rig.requests().last(), QString("LCFG"));

    // Listening again: the next announcement is configured as the first was.
    QVERIFY(rig.showConfiguration());
    // A second "open" event shows that the window opened a new connection for the second
    // announcement.
    QCOMPARE(rig.device.events("open").size(), 2);
}

void MainWindowTest::refusedConfigurationReadIsToldAndEndsTheConfiguration()
{
    // The simulator answers every SGRQ with status 7.
    WindowRig rig({"--status", "SGRQ:7"});
    QVERIFY(rig.device.start());
    MessageBoxAnswerer boxes;
    // announce() is used instead of showConfiguration because the editor is never reached.
    rig.announce();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles, QStringList{"Konfiguration nicht lesbar"}, 10000);
    QVERIFY2(boxes.texts.first().startsWith("Das Gerät hat das Lesen seiner Konfiguration abgelehnt (Status 7). Die "
                                            "Konfiguration wurde beendet."),
             qPrintable(boxes.texts.first()));
    // One SGRS: the refused read was not retried.
    QCOMPARE(rig.device.events("send", "SGRS").size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.workflow().state(), RouterWorkflow::State::Listening, 10000);
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
    // Nothing from the refused read is kept.
    QVERIFY(rig.window.configuration().isEmpty());
    QCOMPARE(rig.device.events("recv", "LCFG").size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("close-frame").size(), 1, 5000);
    QCOMPARE(rig.requests().last(), QString("LCFG"));
    // The end of the configuration added no second box.
    QCOMPARE(boxes.titles.size(), 1);
}

void MainWindowTest::deviceClosingReturnsToInstructionPage()
{
    // The simulator closes the connection 2500 ms after it opens.
    WindowRig rig({"--close-after", "2500"});
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.currentIndex(), int(MainWindow::InstructionPage), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.workflow().state(), RouterWorkflow::State::Listening, 5000);
    // The configuration stays as last read until the next device is read.
    QCOMPARE(rig.window.configuration().value("network.mobile.apn"), QString("internet"));
}

// QTEST_MAIN supplies main() with an application object. The moc include is needed because
// Q_OBJECT is declared in this .cpp.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
