// What the window tells the technician after each click, against the simulated router:
// edits not yet applied are never dropped without a question, every action says how it
// went, changed and broken fields say so on themselves, dialogs start where the user
// last was.
#include "MessageBoxAnswerer.h"
#include "WindowRig.h"

#include <resources/KespResources.h>
#include <widgets/RecentFolders.h>
#include <widgets/RolloutDialog.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Changes the LAN address and the SSID: two values on two pages.
void editTwoPages(MainWindow& window)
{
    // The two values sit on different pages, so the discard question must name two pages and two
    // values; the expected texts later in this file count exactly these edits.
    typeInto(field<QLineEdit>(window, "lanAddress"), "192.168.1.3");
    typeInto(field<QLineEdit>(window, "ssid"), "Halle C");
}

// Reads the label named after the field plus "Changed". A missing label yields "(no marker)", so a
// comparison with the empty string fails instead of dereferencing null.
QString marker(MainWindow& window, const char* fieldName)
{
    auto* label = window.findChild<QLabel*>(QLatin1String(fieldName) + "Changed");
    return label ? label->text() : QString("(no marker)");
}

// The icon's cache key shows whether the page entry's icon was replaced, without comparing pixels.
// The row must exist, because the item is not checked for null.
qint64 pageIcon(MainWindow& window, int page)
{
    return field<QListWidget>(window, "pageSelector")->item(page)->icon().cacheKey();
}

} // namespace

// Each slot builds its own WindowRig and simulated router. Only the temporary folder in files is
// shared across the run.
class WindowFeedbackTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void endingWithUnappliedEditsAsksFirst_data();
    void endingWithUnappliedEditsAsksFirst();
    void closingWithUnappliedEditsAsksFirst();
    void discardingLeavesTheFocusInTheForm();
    void everyActionSaysHowItWent();
    void changedFieldsAreMarkedUntilApplied();
    void brokenFieldExplainsItselfOnHover();
    void rolloutDialogSaysWhatItWants();
    void fileDialogsStartWhereTheUserWasLast();

private:
    // Created once for the run and removed with the test object. everyActionSaysHowItWent saves
    // site.json into it, and fileDialogsStartWhereTheUserWasLast remembers a path inside it.
    QTemporaryDir files;
};

void WindowFeedbackTest::initTestCase()
{
    // Resources load before any window is built. An invalid temporary folder fails the whole run
    // here rather than later inside the save and folder checks.
    initKespResources();
    QVERIFY(files.isValid());
}

// Each row runs endingWithUnappliedEditsAsksFirst once; discard chooses whether the question is
// answered Yes or No.
void WindowFeedbackTest::endingWithUnappliedEditsAsksFirst_data()
{
    QTest::addColumn<bool>("discard");
    QTest::newRow("Nein keeps the edits") << false;
    QTest::newRow("Ja ends the configuration") << true;
}

void WindowFeedbackTest::endingWithUnappliedEditsAsksFirst()
{
    QFETCH(bool, discard);
    const QMessageBox::StandardButton answer = discard ? QMessageBox::Yes : QMessageBox::No;
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    editTwoPages(rig.window);
    // Created after the edits and before the click, so it answers the question that the cancel
    // click raises. The hook keeps a picture of the box while it is shown.
    MessageBoxAnswerer boxes(answer);
    boxes.onBoxShown = [](QMessageBox& box) { keepScreenshot(box, "app-drop-edits-question"); };
    field<QPushButton>(rig.window, "cancelButton")->click();

    // Exactly one box is expected; a second message would lengthen the list and fail the
    // comparison.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles, QStringList{"Änderungen verwerfen?"}, 5000);
    // "2" and the pages LAN and WiFi follow from editTwoPages: one value on each page.
    QCOMPARE(boxes.texts.first(), QString("2 geänderte Werte auf den Seiten „LAN“ und „WiFi“ sind noch nicht "
                                          "angewendet. Wenn die Konfiguration jetzt endet, gehen sie verloren.\n\n"
                                          "Änderungen verwerfen?"));
    // A press of Enter keeps everything.
    QCOMPARE(boxes.defaults.first(), QMessageBox::No);
    if (answer == QMessageBox::No) {
        // The wait gives a wrongly sent end command 1.5 s to arrive; only after it does a count of
        // zero mean nothing was sent.
        QTest::qWait(1500);
        QCOMPARE(rig.device.events("recv", "LCFG").size(), 0);
        QCOMPARE(rig.window.currentIndex(), int(MainWindow::EditorPage));
        QCOMPARE(field<QLineEdit>(rig.window, "lanAddress")->text(), QString("192.168.1.3"));
        QVERIFY(field<QPushButton>(rig.window, "applyButton")->isEnabled());
        return;
    }
    // On Yes the router receives one LCFG, and only then does the window fall back to the
    // instruction page.
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("recv", "LCFG").size(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.currentIndex(), int(MainWindow::InstructionPage), 5000);
    // The page says the configuration ended before the next router is taken: the router
    // announcing itself meanwhile is not connected again at once.
    auto* notice = field<QLabel>(rig.window, "endedNotice");
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QString("Konfiguration beendet."));
    keepScreenshot(rig.window, "app-configuration-ended");
    // A router announcing itself while the notice shows must not be opened again. The open count
    // stays at 1, the connection made for the configuration.
    rig.announce();
    QTest::qWait(1000);
    QCOMPARE(rig.device.events("open").size(), 1);
    // Only after the workflow is back in Listening does the notice hide and a new announcement
    // lead to a configuration again.
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.workflow().state(), RouterWorkflow::State::Listening, 10000);
    QVERIFY(!notice->isVisible());
    QVERIFY(rig.showConfiguration());
}

void WindowFeedbackTest::closingWithUnappliedEditsAsksFirst()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    typeInto(field<QLineEdit>(rig.window, "lanAddress"), "192.168.1.3");
    {
        // The No answerer lives only in this block, so the Yes answerer below is the only one
        // active for the second close.
        MessageBoxAnswerer boxes(QMessageBox::No);
        // close() returns false when the close is refused, so the No answer shows in the return
        // value as well as in the still visible window.
        QVERIFY(!rig.window.close());
        QCOMPARE(boxes.titles, QStringList{"Änderungen verwerfen?"});
        // With one edited value the text takes the singular form and names one page.
        QVERIFY(boxes.texts.first().startsWith("1 geänderter Wert auf der Seite „LAN“ ist noch nicht angewendet."));
        QVERIFY(rig.window.isVisible());
        QCOMPARE(rig.device.events("recv", "LCFG").size(), 0);
    }
    MessageBoxAnswerer boxes(QMessageBox::Yes);
    QVERIFY(rig.window.close());
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("recv", "LCFG").size(), 1, 5000);
}

void WindowFeedbackTest::discardingLeavesTheFocusInTheForm()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    // Without an active window, focusWidget() could stay null and the focus checks below would
    // prove nothing.
    rig.window.activateWindow();
    editTwoPages(rig.window);
    auto* reset = field<QPushButton>(rig.window, "resetButton");
    QVERIFY(reset->isEnabled());
    reset->setFocus();
    // Space on the focused button takes the keyboard path, where focus starts on the reset button
    // that is about to be disabled.
    QTest::keyClick(reset, Qt::Key_Space);
    // Reset is only enabled while edits are pending, so its disabling shows that the discard went
    // through.
    QTRY_VERIFY_WITH_TIMEOUT(!reset->isEnabled(), 5000);
    // The SSID is back to the router's value.
    QCOMPARE(field<QLineEdit>(rig.window, "ssid")->text(), QString("Rovured-0001"));
    // The first page's first field, where one key changes nothing: never "Abbrechen".
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QVERIFY2(field<QWidget>(rig.window, "mobilePage")->isAncestorOf(focused), qPrintable(focused->objectName()));
    // Focus moves off the disabled reset button to the first page's first field, never onto a
    // button that a stray key would press.
    QCOMPARE(focused->objectName(), QString("minimizeTraffic"));
    QCOMPARE(field<QListWidget>(rig.window, "pageSelector")->currentRow(), 0);
}

void WindowFeedbackTest::everyActionSaysHowItWent()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    auto* line = field<QLabel>(rig.window, "outcomeLine");
    // Nothing has happened yet, so the line starts empty.
    QCOMPARE(line->text(), QString());

    editTwoPages(rig.window);
    field<QPushButton>(rig.window, "applyButton")->click();
    // Both edits are applied, so the count is 2 in the plural.
    QTRY_COMPARE_WITH_TIMEOUT(line->text(), QString("Änderungen übernommen: 2 Werte."), 10000);
    // A screen reader reads it as it changes.
    QCOMPARE(line->accessibleName(), line->text());

    // With a default answerer, any box shown would be recorded; the check further down expects
    // none.
    MessageBoxAnswerer boxes;
    const QString saved = files.filePath("site.json");
    QVERIFY(rig.window.saveConfiguration(saved, false));
    // The line names the file by its name only, not by the temporary folder's full path.
    QCOMPARE(line->text(), QString("Konfiguration in site.json gespeichert."));

    typeInto(field<QLineEdit>(rig.window, "lanAddress"), "192.168.1.4");
    field<QPushButton>(rig.window, "applyButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(line->text(), QString("Änderungen übernommen: 1 Wert."), 10000);
    QVERIFY(rig.window.loadConfiguration(saved));
    // site.json holds the first LAN address and the new SSID. After the later address is applied,
    // only the address differs from the router, so loading reports 1 value and leaves it
    // unapplied.
    QCOMPARE(line->text(), QString("1 Wert aus site.json geladen; noch nicht angewendet."));
    QVERIFY(boxes.titles.isEmpty());
    // Row 2 is the LAN page, the one whose value was just loaded, for the picture.
    field<QListWidget>(rig.window, "pageSelector")->setCurrentRow(2);
    keepScreenshot(rig.window, "app-editor-file-loaded");
}

void WindowFeedbackTest::changedFieldsAreMarkedUntilApplied()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    // Icons of the LAN page (row 2) and the mobile page (row 0) before any edit.
    const qint64 lanIcon = pageIcon(rig.window, 2);
    const qint64 mobileIcon = pageIcon(rig.window, 0);
    // An empty text, not "(no marker)", shows that the marker label exists while nothing is
    // changed.
    QCOMPARE(marker(rig.window, "lanAddress"), QString());

    auto* lanAddress = field<QLineEdit>(rig.window, "lanAddress");
    typeInto(lanAddress, "192.168.1.3");
    QCOMPARE(marker(rig.window, "lanAddress"), QString("●"));
    QCOMPARE(marker(rig.window, "dhcpStart"), QString());
    // The tooltip keeps the router's value next to the edit until it is applied.
    QVERIFY2(lanAddress->toolTip().contains("Auf dem Gerät: 192.168.1.1"), qPrintable(lanAddress->toolTip()));
    QVERIFY(pageIcon(rig.window, 2) != lanIcon);
    // Only the page holding the edit changes its icon.
    QCOMPARE(pageIcon(rig.window, 0), mobileIcon);
    // A secret is marked, never shown.
    auto* wifiKey = field<QLineEdit>(rig.window, "wifiKey");
    typeInto(wifiKey, "ein-neuer-schluessel");
    QCOMPARE(marker(rig.window, "wifiKey"), QString("●"));
    // The tooltip says the value is not shown, in place of the router's key.
    QVERIFY(wifiKey->toolTip().contains("wird nicht gezeigt"));

    field<QPushButton>(rig.window, "applyButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(marker(rig.window, "lanAddress"), QString(), 10000);
    QCOMPARE(marker(rig.window, "wifiKey"), QString());
    // After apply the cache key equals the one from before, so the page shows its original icon
    // again.
    QCOMPARE(pageIcon(rig.window, 2), lanIcon);
    QVERIFY(!lanAddress->toolTip().contains("Auf dem Gerät"));
}

void WindowFeedbackTest::brokenFieldExplainsItselfOnHover()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    auto* start = field<QSpinBox>(rig.window, "dhcpStart");
    start->setValue(250);
    // setValue alone does not emit editingFinished, so the signal is sent by hand to make the form
    // check its rules.
    emit start->editingFinished();
    // The pool in the sentence runs from 250 to 399, 150 addresses. A /24 ends at host 255, so 250
    // runs past it while 100 (ending at 249) fits.
    const QString sentence = "Der DHCP-Bereich 192.168.1.250 bis 192.168.1.399 reicht über das LAN 192.168.1.0/24 hinaus.";
    QVERIFY2(field<QPushButton>(rig.window, "applyButton")->toolTip().contains(sentence),
             qPrintable(field<QPushButton>(rig.window, "applyButton")->toolTip()));
    // The field's own tooltip leads with the sentence; the Apply button's tooltip may hold it
    // among other text.
    QVERIFY2(start->toolTip().startsWith(sentence), qPrintable(start->toolTip()));
    start->setValue(100);
    emit start->editingFinished();
    QVERIFY(!start->toolTip().contains(sentence));
}

void WindowFeedbackTest::rolloutDialogSaysWhatItWants()
{
    RolloutDialog dialog;
    auto* start = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // Ok stays disabled until both profile and report are set, and its tooltip names whatever is
    // still missing.
    QVERIFY(!start->isEnabled());
    QCOMPARE(start->toolTip(), QString("Wählen Sie zuerst das Profil und die Datei für den Bericht."));
    dialog.findChild<QLineEdit*>("rolloutProfile")->setText("site.json");
    // setText alone updates the hint, so the dialog follows text changes without waiting for
    // editing to finish.
    QCOMPARE(start->toolTip(), QString("Wählen Sie zuerst die Datei für den Bericht."));
    dialog.findChild<QLineEdit*>("rolloutReport")->setText("report.csv");
    QVERIFY(start->isEnabled());
    QCOMPARE(start->toolTip(), QString());
    QVERIFY(dialog.findChild<QLineEdit*>("rolloutProfile")->toolTip().contains("gespeichert"));
    QCOMPARE(dialog.findChild<QLineEdit*>("rolloutUnits")->placeholderText(),
             QString("Seriennummer und eigene Werte je Gerät, optional"));
}

void WindowFeedbackTest::fileDialogsStartWhereTheUserWasLast()
{
    // Each kind of file its own folder, kept across runs in the user's settings (the
    // tests' own settings folder here).
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation).contains("test-home"));
    QTemporaryDir images;
    // remember() takes a file path and keeps its folder, which folder() then returns.
    RecentFolders::remember(RecentFolders::Kind::Firmware, images.filePath("image.qzw"));
    RecentFolders::remember(RecentFolders::Kind::Configuration, files.filePath("router.json"));
    QCOMPARE(RecentFolders::folder(RecentFolders::Kind::Firmware), images.path());
    // suggest() joins the folder remembered for that kind with the given file name.
    QCOMPARE(RecentFolders::suggest(RecentFolders::Kind::Configuration, "KR1.json"), files.filePath("KR1.json"));
    // A cancelled dialog forgets nothing; a folder since removed starts at home.
    RecentFolders::remember(RecentFolders::Kind::Firmware, QString());
    QCOMPARE(RecentFolders::folder(RecentFolders::Kind::Firmware), images.path());
    const QString gone = images.path();
    images.remove();
    // Once the folder is gone, folder() falls back to the home folder instead of returning the
    // stale path.
    QCOMPARE(RecentFolders::folder(RecentFolders::Kind::Firmware), QDir::homePath());
    QVERIFY(RecentFolders::folder(RecentFolders::Kind::Firmware) != gone);
}

// Creates the application object and runs the private slots in declaration order, initTestCase
// first.
QTEST_MAIN(WindowFeedbackTest)
#include "WindowFeedbackTest.moc"
