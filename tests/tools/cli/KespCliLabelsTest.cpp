// kesp-cli labels: the routers of a roll-out's table or report as a PDF of labels, read
// back by zbarimg; the file written for its owner only and never through a link; bad
// input refused before anything is written; and a program that needs no display.
#include "CliTestSupport.h"
#include "LabelReader.h"

#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Runs kesp-cli labels on a profile and a units table written at start, then reads the PDF back
// through LabelReader and checks the barcodes, WiFi codes and printed text of each label. Other
// slots pick routers from a rollout report and check that bad input exits with 2 before any PDF
// exists. They also check that an existing file is kept unless --force is given, that a symbolic
// link is never written through, and that the file mode is 0600. Keys must stay out of all output
// even with logging on, and the binary must link no Qt GUI library. initTestCase must run first,
// because arguments() and most slots use the paths it sets.
const QByteArray profileJson = R"({"format": "kesp-rovured-configuration", "formatVersion": 1,
 "model": "KESP-Rovured-M", "serialNumber": "", "firmwareRevision": "", "saved": "",
 "configuration": {"dhcp.lan.limit": "100", "network.mobile.apn": "firma.example",
                   "wireless.radio0.disabled": "0", "network.lan.ipaddr": "192.168.1.1"}})";

// As a German spreadsheet saves it; RO0002 keeps the profile's LAN address, RO0003 has
// its WiFi off (and so no need of a key).
const QByteArray unitsCsv = "\xEF\xBB\xBFserialNumber;wireless.radio0_ap.ssid;wireless.radio0_ap.key;"
                            "wireless.radio0.disabled;network.lan.ipaddr\r\n"
                            "RO0001;Halle A;\"geheim;schluessel-1\";;192.168.10.1\r\n"
                            "RO0002;\"B\xC3\xBCro \"\"S\xC3\xBC\x64\"\"\";geheimschl\xC3\xBCssel:2;0;\r\n"
                            "RO0003;Lager;;1;192.168.30.1\r\n";
// The two keys of unitsCsv after CSV quoting is removed. keysReachNeitherOutputNorLog searches the
// output for each of them and for its first eight characters.
const QStringList keys = {"geheim;schluessel-1", QString::fromUtf8("geheimschlüssel:2")};

const QByteArray reportHeader =
    "time,serialNumber,model,firmwareRevision,result,reason,keysWritten,rssi,configurationSha256\r\n";
// Fixes the time, model and firmware, and leaves reason, keys, rssi and digest empty, so only the
// serial and the result vary between rows.
QByteArray reportRow(const char* serial, const char* result)
{
    return QByteArray("2026-12-17T00:13:23Z,") + serial + ",KESP-Rovured-M,2.0.0," + result + ",,,,\r\n";
}

// Returns the permission bits together with setuid, setgid and sticky, without the file type; if
// stat fails, the zeroed struct yields 0.
mode_t modeOf(const QString& path)
{
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// Returns empty bytes when the file cannot be opened, so a missing file compares as empty.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class KespCliLabelsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void labelsEveryRouterOfTheTableForItsOwnerOnly();
    void reportPicksTheRoutersDoneInItsOrder_data();
    void reportPicksTheRoutersDoneInItsOrder();
    void refusesBadInputBeforeWriting_data();
    void refusesBadInputBeforeWriting();
    void keepsAnExistingFileUnlessForced();
    void neverWritesThroughASymbolicLink();
    void keysReachNeitherOutputNorLog();
    void loadsNeitherQtGuiNorQtWidgets();

private:
    QStringList arguments(const QString& pdf, const QStringList& more = {}) const
    {
        return QStringList{"labels", "--profile", profile, "--units", units, "--pdf", pdf} + more;
    }

    CliTestFiles files;
    QString profile;
    QString units;
};

void KespCliLabelsTest::initTestCase()
{
    profile = files.write("site.json", profileJson);
    units = files.write("units.csv", unitsCsv);
}

void KespCliLabelsTest::labelsEveryRouterOfTheTableForItsOwnerOnly()
{
    KESP_REQUIRE_LABEL_DECODERS();
    const QString pdf = files.path("all.pdf");
    const Run run = runCli(arguments(pdf));
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    // No --layout is given, so the a4-3x8 sheet holds all three routers on one page.
    QCOMPARE(run.out, "wrote 3 labels on 1 page (a4-3x8) to " + pdf + "\n");
    // The PDF holds WiFi keys, so only its owner may read or write it.
    QCOMPARE(modeOf(pdf), mode_t(0600));

    QVector<ReadLabel> read;
    QString why;
    QVERIFY2(LabelReader::read(pdf, LabelLayout::a4Sheet(), {}, LabelReader::first(3), read, why), qPrintable(why));
    QCOMPARE(read[0].barcodes, QByteArrayList{"RO0001"});
    // In the WiFi code the semicolon in the key is escaped with a backslash.
    QCOMPARE(read[0].wifiCodes, QByteArrayList{"WIFI:T:WPA;S:Halle A;P:geheim\\;schluessel-1;;"});
    QVERIFY(read[0].text.contains("192.168.10.1"));
    QCOMPARE(read[1].barcodes, QByteArrayList{"RO0002"});
    // The CSV's doubled quotes become plain quotes in the SSID, which the code escapes like the
    // colon in the key. The literal is split before d because d is a hex digit and would otherwise
    // lengthen the preceding \x escape.
    QCOMPARE(read[1].wifiCodes, QByteArrayList{"WIFI:T:WPA;S:B\xC3\xBCro \\\"S\xC3\xBC" "d\\\";P:geheimschl\xC3\xBCssel\\:2;;"});
    // The profile's address where the row leaves it empty.
    QVERIFY(read[1].text.contains("192.168.1.1"));
    QCOMPARE(read[2].barcodes, QByteArrayList{"RO0003"});
    QCOMPARE(read[2].wifiCodes, QByteArrayList());
    // RO0003's row sets wireless.radio0.disabled to 1, so its label has no WiFi code and prints
    // WLAN aus instead.
    QVERIFY(read[2].text.contains("WLAN aus"));
}

void KespCliLabelsTest::reportPicksTheRoutersDoneInItsOrder_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QStringList>("serials");   // --serial
    QTest::addColumn<QByteArrayList>("labelled");
    const QByteArray report = reportHeader + reportRow("RO0003", "unchanged") + reportRow("RO0001", "failed")
                              + reportRow("RO0002", "configured") + reportRow("RO0001", "configured")
                              + reportRow("RO0009", "skipped");
    // RO0009 is skipped and left out. The order follows each router's latest row: RO0003 in row 1,
    // RO0002 in row 3, RO0001 in row 4.
    QTest::newRow("latest rows configured or unchanged, in their order")
        << report << QStringList() << QByteArrayList{"RO0003", "RO0002", "RO0001"};
    // The appended failure becomes RO0002's latest row, so RO0002 is no longer labelled.
    QTest::newRow("a failure after being configured counts")
        << report + reportRow("RO0002", "failed") << QStringList() << QByteArrayList{"RO0003", "RO0001"};
    // The arguments name RO0001 before RO0003, but the labels follow the report, so RO0003 comes
    // first.
    QTest::newRow("--serial picks, in the report's order")
        << report << QStringList{"--serial", "RO0001", "--serial", "RO0003"} << QByteArrayList{"RO0003", "RO0001"};
}

void KespCliLabelsTest::reportPicksTheRoutersDoneInItsOrder()
{
    KESP_REQUIRE_LABEL_DECODERS();
    QFETCH(QByteArray, report);
    QFETCH(QStringList, serials);
    QFETCH(QByteArrayList, labelled);
    const QString pdf = files.path(QString("report-%1.pdf").arg(QTest::currentDataTag()));
    const Run run = runCli(arguments(pdf, QStringList{"--report", files.write("report.csv", report), "--layout",
                                                      "roll-62x29"} + serials));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // One label a page on the roll; one more page would be a label too many.
    QVector<ReadLabel> read;
    QString why;
    QVERIFY2(LabelReader::read(pdf, LabelLayout::roll(), {}, LabelReader::first(int(labelled.size())), read, why),
             qPrintable(why));
    for (int i = 0; i < labelled.size(); ++i)
        QCOMPARE(read[i].barcodes, QByteArrayList{labelled[i]});
    QVERIFY(!LabelReader::read(pdf, LabelLayout::roll(), {}, {int(labelled.size())}, read, why));
}

void KespCliLabelsTest::refusesBadInputBeforeWriting_data()
{
    QTest::addColumn<QStringList>("more");
    QTest::addColumn<QByteArray>("unitsCsv");   // empty: the good table
    QTest::addColumn<QString>("message");
    const QByteArray header = "serialNumber,wireless.radio0_ap.ssid,wireless.radio0_ap.key,network.lan.ipaddr\n";
    // The header is row 1, so the first router's row is row 2.
    QTest::newRow("key the roll-out refuses")
        << QStringList() << header + "RO0001,Halle,kurz,192.168.10.1\n"
        << "kesp-cli labels: UNITS: row 2: column wireless.radio0_ap.key: ";
    QTest::newRow("LAN address the roll-out refuses")
        << QStringList() << header + "RO0001,Halle,Schluessel-1,192.168.10\n"
        << "kesp-cli labels: UNITS: row 2: column network.lan.ipaddr: ";
    // The table has no key column, the profile has no key either, and the profile leaves WiFi on.
    QTest::newRow("key left to the router")
        << QStringList() << QByteArray("serialNumber,wireless.radio0_ap.ssid\nRO0001,Halle\n")
        << "kesp-cli labels: RO0001: neither the profile nor the units table holds wireless.radio0_ap.key";
    QTest::newRow("serial not in the table")
        << QStringList{"--serial", "RO0001", "--serial", "RO0042"} << QByteArray()
        << "kesp-cli labels: RO0042: not in the units table";
    QTest::newRow("unknown layout") << QStringList{"--layout", "a4-2x7"} << QByteArray()
                                    << "kesp-cli labels: --layout is a4-3x8 or roll-62x29, not a4-2x7";
    // Each offset must lie from -10 to 10 mm: 10.5 is out of range, and a single number lacks the
    // Y part.
    QTest::newRow("offset beyond 10 mm") << QStringList{"--offset", "0,10.5"} << QByteArray()
                                         << "kesp-cli labels: --offset takes X,Y in millimetres, each from -10 to 10";
    QTest::newRow("offset not X,Y") << QStringList{"--offset", "3"} << QByteArray()
                                    << "kesp-cli labels: --offset takes X,Y in millimetres, each from -10 to 10";
    QTest::newRow("report missing") << QStringList{"--report", "no-such-report.csv"} << QByteArray()
                                    << "kesp-cli labels: no-such-report.csv: no such report";
}

void KespCliLabelsTest::refusesBadInputBeforeWriting()
{
    QFETCH(QStringList, more);
    QFETCH(QByteArray, unitsCsv);
    QFETCH(QString, message);
    const QString table = unitsCsv.isEmpty() ? units : files.write("bad-units.csv", unitsCsv);
    const QString pdf = files.path("refused.pdf");
    const Run run = runCli(QStringList{"labels", "--profile", profile, "--units", table, "--pdf", pdf} + more);
    QCOMPARE(run.exitCode, 2);
    // Only the start of the message is compared, since the text after the column name is left
    // open; UNITS stands for the table's path.
    QVERIFY2(run.err.startsWith(QString(message).replace("UNITS", table)), qPrintable(run.err));
    QCOMPARE(run.err.count('\n'), 1);
    QCOMPARE(run.out, QString());
    // The refusal comes before the PDF is created.
    QVERIFY(!QFile::exists(pdf));
}

void KespCliLabelsTest::keepsAnExistingFileUnlessForced()
{
    const QString pdf = files.write("existing.pdf", "the technician's own");
    // Sets the existing file to mode 0604, so the later check shows that --force does not carry it
    // over.
    QVERIFY(QFile::setPermissions(pdf, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    Run run = runCli(arguments(pdf));
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err, "kesp-cli labels: " + pdf + " exists already; --force replaces it\n");
    QCOMPARE(contentsOf(pdf), QByteArray("the technician's own"));

    run = runCli(arguments(pdf, {"--force"}));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(contentsOf(pdf).startsWith("%PDF-"));
    // The keys in it are the owner's alone, whatever the file it replaced allowed.
    QCOMPARE(modeOf(pdf), mode_t(0600));
}

void KespCliLabelsTest::neverWritesThroughASymbolicLink()
{
    const QString victim = files.write("victim", "precious");
    const QString planted = files.path("planted.pdf");
    // planted.pdf links to victim. The CLI must refuse it with and without --force, leaving
    // victim's contents and the link's target unchanged.
    QVERIFY(QFile::link(victim, planted));
    for (const QStringList& more : {QStringList(), QStringList{"--force"}}) {
        const Run run = runCli(arguments(planted, more));
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, "kesp-cli labels: " + planted + " is a symbolic link; give the file itself\n");
        QCOMPARE(contentsOf(victim), QByteArray("precious"));
        QCOMPARE(QFileInfo(planted).symLinkTarget(), victim);
    }
}

// Runs the binary directly rather than through runCli so that the environment can switch on every
// kesp logging category.
void KespCliLabelsTest::keysReachNeitherOutputNorLog()
{
    // Every diagnostic of the program switched on.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_LOGGING_RULES", "kesp.*=true");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KESP_CLI), arguments(files.path("logged.pdf")));
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QString output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    QVERIFY2(output.contains("kesp.labels"), qPrintable(output));   // the log was on
    for (const QString& key : keys)
        QVERIFY2(!output.contains(key) && !output.contains(key.left(8)), qPrintable(output));
}

// Reads the binary's shared libraries from ldd and matches them by file name substring.
void KespCliLabelsTest::loadsNeitherQtGuiNorQtWidgets()
{
    QProcess ldd;
    ldd.start("ldd", {QStringLiteral(KESP_CLI)});
    QVERIFY(ldd.waitForFinished(30000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    // What it does load, so that an empty answer cannot pass.
    QVERIFY2(libraries.contains("Core.so"), qPrintable(libraries));
    QVERIFY2(libraries.contains("libcairo.so"), qPrintable(libraries));
    QVERIFY2(!libraries.contains("Gui.so"), qPrintable(libraries));
    QVERIFY2(!libraries.contains("Widgets.so"), qPrintable(libraries));
}

// Starts the tests with a core application only, without a GUI application object.
QTEST_GUILESS_MAIN(KespCliLabelsTest)
#include "KespCliLabelsTest.moc"
