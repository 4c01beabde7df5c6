// The window's record of routers, against the simulated router: what it records, the
// history that brings a configuration back, a router that shows another certificate,
// and a record that cannot be used.
#include "MessageBoxAnswerer.h"
#include "WindowRig.h"

#include <app/HistoryDialog.h>
#include <app/RecordSettingsDialog.h>
#include <resources/KespResources.h>
#include <session/RouterRecord.h>

#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Reads the window's record for one serial number. It dereferences recorder() unchecked, so it is
// only called once a recorder exists. When events() yields no value, the empty vector makes the
// caller's size check fail instead of crashing.
std::vector<RecordEvent> eventsOf(MainWindow& window, const QString& serial)
{
    RouterRecord::Filter filter;
    filter.serialNumber = serial;
    return window.recorder()->record()->events(filter).value_or(std::vector<RecordEvent>());
}

} // namespace

// QtTest runs initTestCase once, then init before each of the private slots below, which run in
// the order declared.
class WindowRecordTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void historyBringsAConfigurationBack();
    void otherCertificateIsAskedAboutBeforeAnythingIsRead();
    void unusableRecordIsToldOnceAndTheWindowGoesOn();
    void settingsSayWhereTheRecordLives();

private:
    // Settings and records of this test's own, not the suite's.
    QTemporaryDir home;
};

// Points the configuration and data homes into the temporary folder before any QSettings or window
// exists. That way the settings and record this test writes stay apart from the user's and from
// other suites.
void WindowRecordTest::initTestCase()
{
    QVERIFY(home.isValid());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    useOwnDataFolder(home);
    initKespResources();
}

// Removing the key before each test puts the window back on its standard record location. Tests
// that need another location set it afterwards.
void WindowRecordTest::init()
{
    QSettings().remove("record/location");
}

// Two edits of the SSID, each awaited until the window's configuration reads it back, leave two
// writes in the record on top of the read made when the router connected.
void WindowRecordTest::historyBringsAConfigurationBack()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    QVERIFY(rig.window.recorder());
    auto* apply = field<QPushButton>(rig.window, "applyButton");
    typeInto(field<QLineEdit>(rig.window, "ssid"), "Halle A");
    apply->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.configuration().value("wireless.radio0_ap.ssid"), QString("Halle A"), 10000);
    typeInto(field<QLineEdit>(rig.window, "ssid"), "Lager");
    apply->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.configuration().value("wireless.radio0_ap.ssid"), QString("Lager"), 10000);

    // Newest first: the second write, the first, the read when the router connected.
    std::vector<RecordEvent> events = eventsOf(rig.window, "KR0000001");
    // Index 0 is the newest event, so index 1 is the first write, "Halle A".
    QCOMPARE(int(events.size()), 3);
    QCOMPARE(events[0].action, RecordEvent::Action::Write);
    QCOMPARE(events[2].action, RecordEvent::Action::Read);
    QCOMPARE(events[1].program, QString("kesp-configurator"));
    QCOMPARE(events[1].keysWritten, QStringList{"wireless.radio0_ap.ssid"});

    // The dialog lists them and shows how the first write's configuration differs now.
    HistoryDialog dialog(*rig.window.recorder()->record(), "KR0000001", rig.window.configuration(), &rig.window);
    auto* list = dialog.findChild<QTreeWidget*>("historyEvents");
    QCOMPARE(list->topLevelItemCount(), 3);
    QCOMPARE(list->topLevelItem(1)->text(1), QString("geschrieben"));
    // Selecting the first write fills the differences tree: column 0 the key, column 1 the current
    // value ("Lager"), column 2 the value that write left ("Halle A").
    list->setCurrentItem(list->topLevelItem(1));
    auto* differences = dialog.findChild<QTreeWidget*>("historyDifferences");
    QCOMPARE(differences->topLevelItemCount(), 1);
    QCOMPARE(differences->topLevelItem(0)->text(0), QString("wireless.radio0_ap.ssid"));
    QCOMPARE(differences->topLevelItem(0)->text(1), QString("Lager"));
    QCOMPARE(differences->topLevelItem(0)->text(2), QString("Halle A"));
    dialog.show();
    keepScreenshot(dialog, "app-history");
    // The restore button fills restore(); the check makes sure it holds a value before it is
    // dereferenced below.
    dialog.findChild<QPushButton*>("historyRestoreButton")->click();
    QVERIFY(dialog.restore());

    // Into the form as if typed; "Anwenden" writes it, recorded as a restore.
    rig.window.restoreEvent(dialog.restoredEvent(), *dialog.restore());
    QCOMPARE(field<QLineEdit>(rig.window, "ssid")->text(), QString("Halle A"));
    QVERIFY(apply->isEnabled());
    apply->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.configuration().value("wireless.radio0_ap.ssid"), QString("Halle A"), 10000);
    events = eventsOf(rig.window, "KR0000001");
    QCOMPARE(events[0].action, RecordEvent::Action::Restore);
    QCOMPARE(events[0].result, RecordEvent::Result::Configured);
}

void WindowRecordTest::otherCertificateIsAskedAboutBeforeAnythingIsRead()
{
    // A record of its own: the one of the test before knows this serial with another certificate.
    QTemporaryDir certificates;
    // A fresh record file with no remembered certificates, so the first connection below goes
    // through without a question.
    QSettings().setValue("record/location", certificates.filePath("record.sqlite"));
    const QStringList router{"--certificate-dir", certificates.path()};
    std::unique_ptr<WindowRig> rig = std::make_unique<WindowRig>(router);
    rig->window.setRetryInterval(std::chrono::milliseconds(300));
    QVERIFY(rig->device.start());
    QVERIFY(rig->showConfiguration());
    // The replacement simulator must bind this same port, as the same device would.
    const quint16 port = rig->device.port();
    // The same serial number with another certificate on the same port.
    rig->window.workflow().leave();
    QTRY_VERIFY_WITH_TIMEOUT(rig->window.workflow().state() == RouterWorkflow::State::Listening, 10000);
    QCOMPARE(rig->device.terminate(), 0);
    // Same port and certificate folder, but with a new certificate: the same serial number now
    // shows another certificate.
    SimulatorProcess changed(QStringList{"--port", QString::number(port), "--new-certificate"} + router);
    QVERIFY(changed.start());
    QCOMPARE(changed.port(), port);
    {
        // Inside this scope every box is answered Cancel, and the box is kept as a screenshot.
        MessageBoxAnswerer boxes(QMessageBox::Cancel);
        boxes.onBoxShown = [](QMessageBox& box) { keepScreenshot(box, "app-other-certificate"); };
        rig->announce();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.titles, QStringList{"Anderes Zertifikat"}, 10000);
        QVERIFY(boxes.texts.first().startsWith("Das Gerät KR0000001 zeigt ein anderes Zertifikat"));
        QCOMPARE(boxes.defaults.first(), QMessageBox::Cancel);
        // The wait gives the simulator time to log; no received events means no primitive reached
        // it, and the window stays on the instruction page.
        QTest::qWait(500);
        // Nothing was asked of it: the connection ended in the handshake.
        QVERIFY(changed.events("recv").isEmpty());
        QCOMPARE(rig->window.currentIndex(), int(MainWindow::InstructionPage));
    }
    // From here every box is answered Yes. After the box has been answered, a second announcement
    // reaches the editor, and the router receives an SGRQ.
    MessageBoxAnswerer boxes(QMessageBox::Yes);
    rig->announce();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles, QStringList{"Anderes Zertifikat"}, 10000);
    rig->announce();
    QTRY_COMPARE_WITH_TIMEOUT(rig->window.currentIndex(), int(MainWindow::EditorPage), 10000);
    QVERIFY(!changed.events("recv", "SGRQ").isEmpty());
    // Remembered: the next connection asks nothing.
    rig->window.workflow().leave();
    QTRY_VERIFY_WITH_TIMEOUT(rig->window.workflow().state() == RouterWorkflow::State::Listening, 10000);
    rig->announce();
    QTRY_COMPARE_WITH_TIMEOUT(rig->window.currentIndex(), int(MainWindow::EditorPage), 10000);
    QCOMPARE(boxes.titles.size(), 1);
}

// A folder given as the record location cannot be used. The box appears while the window is built,
// so the answerer has to exist before the rig.
void WindowRecordTest::unusableRecordIsToldOnceAndTheWindowGoesOn()
{
    QTemporaryDir folder;
    QSettings().setValue("record/location", folder.path());
    MessageBoxAnswerer boxes;
    WindowRig rig;
    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles, QStringList{"Aufzeichnung"}, 5000);
    QVERIFY2(boxes.texts.first().contains("ohne Aufzeichnung"), qPrintable(boxes.texts.first()));
    // Without a recorder, the connection still reaches the editor and no second box is shown.
    QVERIFY(!rig.window.recorder());
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    QCOMPARE(boxes.titles.size(), 1);
}

void WindowRecordTest::settingsSayWhereTheRecordLives()
{
    // Each row pairs a stored setting with the radio button that must be checked for it: empty
    // means standard, "-" means none, a path means a file, and a URL means a server.
    struct Row
    {
        const char* setting;
        const char* chosen;
    };
    for (const Row& row : {Row{"", "recordStandard"}, Row{"-", "recordNone"}, Row{"/tmp/team.sqlite", "recordFile"},
                           Row{"postgresql://bench@db/kesp", "recordServer"}}) {
        // The second argument is the standard location the dialog shows.
        RecordSettingsDialog dialog(row.setting, "/home/anna/.local/share/kesp-configurator/record.sqlite");
        QVERIFY2(dialog.findChild<QRadioButton*>(row.chosen)->isChecked(), row.chosen);
        if (QByteArray(row.chosen) == "recordServer") {
            dialog.show();
            keepScreenshot(dialog, "app-record-settings");
        }
        // Reading the setting back must give the same string the dialog was built from.
        QCOMPARE(dialog.setting(), QString(row.setting));
    }
}

QTEST_MAIN(WindowRecordTest)
#include "WindowRecordTest.moc"
