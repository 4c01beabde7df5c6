// Saving a router's configuration from the window and loading a file into the form,
// against the simulated router; the frame log shows what an apply wrote.
#include "MessageBoxAnswerer.h"
#include "WindowRig.h"

#include <resources/KespResources.h>

#include <QCheckBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The result of open() is not checked. On a missing file readAll gives empty data, the result is
// an empty object, and the checks on its values fail.
QJsonObject readJson(const QString& fileName)
{
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Applies what the form shows and waits until the router's answer has been re-read.
bool applyAndReread(WindowRig& rig)
{
    // Returns false at once when nothing differs, so a caller's QVERIFY catches a change that did
    // not take. It counts the SGRS before the click and waits for one more, then for the editor
    // page. Each wait has its own 5 s limit, and && skips the second wait when the first has
    // already timed out.
    auto* apply = field<QPushButton>(rig.window, "applyButton");
    if (!apply->isEnabled())
        return false;
    const int reads = rig.device.events("send", "SGRS").size();
    apply->click();
    return QTest::qWaitFor([&] { return rig.device.events("send", "SGRS").size() > reads; }, 5000)
        && QTest::qWaitFor([&] { return rig.window.currentIndex() == MainWindow::EditorPage; }, 5000);
}

} // namespace

// One temporary directory, files, serves every test and data row. It lives as long as the fixture,
// and each test uses its own file names so rows do not overwrite each other.
class WindowConfigurationFileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void savedFileBringsTheRouterBack();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void savingNeverWritesThroughASymbolicLink();
    void fileFromAnotherModelAsksFirst_data();
    void fileFromAnotherModelAsksFirst();

private:
    QTemporaryDir files;
};

void WindowConfigurationFileTest::initTestCase()
{
    initKespResources();
    // Fails the whole run early if the temporary directory could not be made.
    QVERIFY(files.isValid());
}

void WindowConfigurationFileTest::savedFileBringsTheRouterBack()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    // A copy of the map as first read, compared at the end after the router has been changed and
    // restored.
    const ConfigurationMap original = rig.window.configuration();

    const QString fileName = files.filePath("saved.json");
    QVERIFY(rig.window.saveConfiguration(fileName, false));
    const QJsonObject file = readJson(fileName);
    // The file carries the connected router's identity (model, serial number and firmware)
    // alongside the pairs.
    QCOMPARE(file.value("model").toString(), QString("KESP-Rovured-M"));
    QCOMPARE(file.value("serialNumber").toString(), QString("KR0000001"));
    QCOMPARE(file.value("firmwareRevision").toString(), QString("2.0.0"));
    const QJsonObject saved = file.value("configuration").toObject();
    QCOMPARE(saved.value("network.lan.ipaddr").toString(), original.value("network.lan.ipaddr"));
    // The Wi-Fi key and the SIM PIN are left out of the saved file.
    QVERIFY(!saved.contains("wireless.radio0_ap.key"));
    QVERIFY(!saved.contains("network.mobile.pincode"));

    // The router changes through the form.
    auto* lanAddress = field<QLineEdit>(rig.window, "lanAddress");
    auto* smsCommands = field<QCheckBox>(rig.window, "smsCommands");
    auto* apply = field<QPushButton>(rig.window, "applyButton");
    typeInto(lanAddress, "192.168.77.1");
    smsCommands->click();
    QVERIFY(applyAndReread(rig));
    // The router's answer is logged as it leaves; the window reads it a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.configuration().value("network.lan.ipaddr"), QString("192.168.77.1"), 5000);
    // Counts the writes so far, to prove that loading the file writes nothing.
    const int writes = rig.device.events("recv", "SSCQ").size();

    // Loading fills the form as if typed; nothing is written until "Anwenden".
    QVERIFY(rig.window.loadConfiguration(fileName));
    QCOMPARE(lanAddress->text(), original.value("network.lan.ipaddr"));
    // The box is checked exactly when the file's disabled value is "0".
    QCOMPARE(smsCommands->isChecked(), original.value("kesp.control_messages.disabled") == "0");
    QVERIFY(apply->isEnabled());
    QVERIFY(field<QPushButton>(rig.window, "resetButton")->isEnabled());
    QCOMPARE(rig.device.events("recv", "SSCQ").size(), writes);

    QVERIFY(applyAndReread(rig));
    // Exactly one more write, carrying only the two pairs that differ from the router, in key
    // order.
    QCOMPARE(rig.device.events("recv", "SSCQ").size(), writes + 1);
    QCOMPARE(rig.device.events("recv", "SSCQ").last().value("payload").toString(),
             QString("kesp.control_messages.disabled=%1\nnetwork.lan.ipaddr=%2\n")
                 .arg(original.value("kesp.control_messages.disabled"), original.value("network.lan.ipaddr")));
    // After the re-read, the whole map matches the original again.
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.configuration(), original, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!apply->isEnabled(), 5000);
}

void WindowConfigurationFileTest::refusedFileChangesNothing_data()
{
    // A row whose contents are exactly "FIFO" makes the test create a named pipe instead of
    // writing a file.
    QTest::addColumn<QByteArray>("contents");   // "FIFO": a FIFO stands under the name
    QTest::addColumn<QString>("reason");
    // head opens an object whose "configuration" value each row appends. Each row closes it with
    // an extra brace.
    const QByteArray head = R"({"format": "kesp-rovured-configuration", "formatVersion": 1, "configuration": )";
    QTest::newRow("wrong format") << QByteArray(R"({"network.lan.ipaddr": "10.1.1.1"})")
                                  << "keine Konfigurationsdatei";
    QTest::newRow("newer format version")
        << QByteArray(R"({"format": "kesp-rovured-configuration", "formatVersion": 3, "configuration": {}})")
        << "neueren Version des Konfigurationstools gespeichert (Format 3)";
    QTest::newRow("unknown key") << head + R"({"network.lan.ipaddr": "10.1.1.1", "network.lan.mtu": "1400"}})"
                                 << "unbekannten Schlüssel network.lan.mtu";
    QTest::newRow("invalid address") << head + R"({"dhcp.lan.start": "9", "network.lan.ipaddr": "10.1.1"}})"
                                     << "Der Wert von network.lan.ipaddr ist ungültig";
    // Refused at once rather than waited for.
    QTest::newRow("FIFO") << QByteArray("FIFO") << "keine gewöhnliche Datei";
    QTest::newRow("key twice")
        << head + R"({"network.lan.ipaddr": "10.1.1.1", "network.lan.ipaddr": "10.1.1.2"}})"
        << "den Schlüssel network.lan.ipaddr mehrfach";
    // Shown as text: a line break or a turned-around line cannot forge the message.
    QTest::newRow("control characters in a key")
        << head + R"({"x\nEs wurde alles übernommen.\u202e": "1"}})"
        << "unbekannten Schlüssel x\\nEs wurde alles übernommen.\\u{202E}.";
    // Fine as a file, but not on this router: its firmware lacks the option.
    QTest::newRow("option the firmware lacks")
        << head + R"({"network.lan.ipaddr": "10.1.1.1", "kesp.status_checks.minimize_mobile_traffic": "1"}})"
        << "passt nicht zu diesem Gerät: der Wert von kesp.status_checks.minimize_mobile_traffic";
}

void WindowConfigurationFileTest::refusedFileChangesNothing()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    WindowRig rig;
    QVERIFY(rig.device.start());
    // A firmware before the traffic-minimising option, admitted without a question.
    rig.announce("2.0.0-beta1");
    // announce() does not wait for the editor, so the test waits for it here.
    QVERIFY(QTest::qWaitFor([&] { return rig.window.currentIndex() == MainWindow::EditorPage; }, 15000));
    auto* lanAddress = field<QLineEdit>(rig.window, "lanAddress");
    const QString before = lanAddress->text();

    // The data tag in the name keeps rows from sharing a file. This matters for mkfifo, which
    // returns a nonzero value if the name already exists.
    const QString fileName = files.filePath(QString("refused-%1.json").arg(QTest::currentDataTag()));
    if (contents == "FIFO")
        QCOMPARE(::mkfifo(QFile::encodeName(fileName).constData(), 0600), 0);
    else
        writeFile(files, QFileInfo(fileName).fileName(), contents);
    // Created after the editor is up, so the only box recorded is the one from the load.
    MessageBoxAnswerer answerer;
    QVERIFY(!rig.window.loadConfiguration(fileName));
    QCOMPARE(answerer.titles, QStringList{"Konfiguration laden"});
    const QString text = answerer.texts.value(0);
    QVERIFY2(text.contains(reason), qPrintable(text));
    QVERIFY(text.contains("Es wurde nichts geändert."));
    QCOMPARE(lanAddress->text(), before);
    QVERIFY(!field<QPushButton>(rig.window, "applyButton")->isEnabled());
    // A refused file caused no write to the router.
    QVERIFY(rig.device.events("recv", "SSCQ").isEmpty());
}

void WindowConfigurationFileTest::savingNeverWritesThroughASymbolicLink()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    const QString target = writeFile(files, "someone-elses-file", "precious");
    const QString link = files.filePath("planted.json");
    // Creates a symbolic link named planted.json that points at the target file.
    QVERIFY(QFile::link(target, link));
    MessageBoxAnswerer answerer;
    QVERIFY(!rig.window.saveConfiguration(link, true));
    QCOMPARE(answerer.titles, QStringList{"Konfiguration speichern"});
    QVERIFY2(answerer.texts.value(0).contains("symbolische Verknüpfung"), qPrintable(answerer.texts.value(0)));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The target still holds its original bytes, so nothing was written through the link.
    QCOMPARE(file.readAll(), QByteArray("precious"));
}

void WindowConfigurationFileTest::fileFromAnotherModelAsksFirst_data()
{
    QTest::addColumn<bool>("load");
    QTest::newRow("declined") << false;
    QTest::newRow("accepted") << true;
}

void WindowConfigurationFileTest::fileFromAnotherModelAsksFirst()
{
    QFETCH(bool, load);
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    auto* dhcpStart = field<QSpinBox>(rig.window, "dhcpStart");
    const int before = dhcpStart->value();
    const QString fileName =
        writeFile(files, "other-model.json",
                  R"({"format": "kesp-rovured-configuration", "formatVersion": 1, "model": "KESP-Rovured-S",
                      "configuration": {"dhcp.lan.start": "42"}})");

    // Answers the model question with Yes or No, depending on the row.
    MessageBoxAnswerer answerer(load ? QMessageBox::Yes : QMessageBox::No);
    // loadConfiguration returns true only when the question was answered Yes.
    QCOMPARE(rig.window.loadConfiguration(fileName), load);
    QCOMPARE(answerer.titles, QStringList{"Anderes Modell"});
    QVERIFY(answerer.texts.value(0).contains("von einem KESP-Rovured-S gespeichert, verbunden ist ein KESP-Rovured-M"));
    // The file's value 42 reaches the form only when the load was accepted, and only then is there
    // something to apply.
    QCOMPARE(dhcpStart->value(), load ? 42 : before);
    QCOMPARE(field<QPushButton>(rig.window, "applyButton")->isEnabled(), load);
}

QTEST_MAIN(WindowConfigurationFileTest)
#include "WindowConfigurationFileTest.moc"
