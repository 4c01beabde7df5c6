// What `cmake --install` lays out, installed into a temporary DESTDIR as a package
// build does, and the installed programs run from there: they print the one version
// of the project, and the window program answers --help and --version without a display.
#include <kesp/ToolVersion.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Installs the build once into a temporary DESTDIR, then checks where files landed and runs the
// installed programs from there; every test reads prefix, which initTestCase sets.
class InstallTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function; when one of its checks fails, QtTest runs none of the
    // tests.
    void initTestCase();
    void installsWhereDebianExpects_data();
    void installsWhereDebianExpects();
    void installedProgramsPrintTheirVersion_data();
    void installedProgramsPrintTheirVersion();
    void configuratorHelpNeedsNoDisplay();
    void configuratorRefusesUnknownOptions();
    void cliManualPageIsBuiltFromItsHelp();

private:
    // Runs a program with neither a display nor a platform chosen for it, as from a
    // text console; returns its standard output.
    QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr);

    // Removed with everything installed into it when the test object is destroyed.
    QTemporaryDir destdir;
    // The temporary directory plus "usr", matching the --prefix /usr given to the install, since
    // DESTDIR places each installed path beneath the temporary directory.
    QString prefix;
};

void InstallTest::initTestCase()
{
    QVERIFY(destdir.isValid());
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DESTDIR", destdir.path());
    install.setProcessEnvironment(environment);
    // Merged so that the readAll on failure shows the errors together with the ordinary output.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(KESP_CMAKE_COMMAND, {"--install", KESP_BUILD_DIR, "--prefix", "/usr"});
    // Two minutes; a timeout makes waitForFinished return false and fails the setup here.
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAll().constData());
    prefix = destdir.filePath("usr");
}

void InstallTest::installsWhereDebianExpects_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::newRow("window program") << "bin/kesp-configurator" << true;
    QTest::newRow("command-line tool") << "bin/kesp-cli" << true;
    QTest::newRow("simulated router") << "bin/kesp-device-sim" << true;
    QTest::newRow("desktop entry") << "share/applications/kesp-configurator.desktop" << false;
    // One row per size, e.g. 48 gives share/icons/hicolor/48x48/apps/kesp-configurator.png.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = QString("share/icons/hicolor/%1x%1/apps/kesp-configurator.png").arg(size);
        QTest::newRow(qPrintable(QString("icon %1").arg(size))) << path << false;
    }
    QTest::newRow("manual page of kesp-cli") << "share/man/man1/kesp-cli.1.gz" << false;
}

void InstallTest::installsWhereDebianExpects()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo file(QDir(prefix).filePath(path));
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    // Comparing with the column catches both a program without the executable bit and a data file
    // installed with it.
    QCOMPARE(file.isExecutable(), executable);
}

void InstallTest::installedProgramsPrintTheirVersion_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("kesp-configurator") << "kesp-configurator" << QStringList{"--version"};
    // Qt's -platform option before --version must not stop the version from being printed.
    QTest::newRow("kesp-configurator beside Qt's options")
        << "kesp-configurator" << QStringList{"-platform", "offscreen", "--version"};
    QTest::newRow("kesp-cli") << "kesp-cli" << QStringList{"--version"};
    QTest::newRow("kesp-device-sim") << "kesp-device-sim" << QStringList{"--version"};
}

void InstallTest::installedProgramsPrintTheirVersion()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    // Stays -1 unless the program exits normally, so a crash or a kill fails the comparison with
    // 0.
    int exitCode = -1;
    const QString output = run(QDir(prefix).filePath("bin/" + program), arguments, &exitCode);
    QCOMPARE(exitCode, 0);
    // Standard output must be exactly the program name, a space, kesp::toolVersion and one line
    // feed, with nothing else.
    QCOMPARE(output, QString("%1 %2\n").arg(program, kesp::toolVersion));
}

void InstallTest::configuratorHelpNeedsNoDisplay()
{
    int exitCode = -1;
    const QString help = run(QDir(prefix).filePath("bin/kesp-configurator"), {"--help"}, &exitCode);
    QCOMPARE(exitCode, 0);
    QVERIFY2(help.contains("--version") && help.contains("--help"), qPrintable(help));
    QVERIFY2(help.contains("Konfigurationstaste"), qPrintable(help));
}

void InstallTest::configuratorRefusesUnknownOptions()
{
    int exitCode = -1;
    // Qt's own -platform is taken by the application; the other option is not known.
    run(QDir(prefix).filePath("bin/kesp-configurator"), {"-platform", "offscreen", "--no-such-option"}, &exitCode);
    // An unknown option must end the program with exit code 1, not be ignored.
    QCOMPARE(exitCode, 1);
}

void InstallTest::cliManualPageIsBuiltFromItsHelp()
{
    int exitCode = -1;
    // gzip -dc writes the decompressed page to standard output, which run returns; a missing file
    // gives a non-zero exit code.
    const QString page = run("gzip", {"-dc", QDir(prefix).filePath("share/man/man1/kesp-cli.1.gz")}, &exitCode);
    QCOMPARE(exitCode, 0);
    // The title line carries the version; the commands come from the usage text.
    QVERIFY2(page.contains(QRegularExpression(QString("^\\.TH KESP-CLI \"1\" .*kesp-cli %1")
                                                  .arg(QRegularExpression::escape(kesp::toolVersion)),
                                              QRegularExpression::MultilineOption)),
             qPrintable(page.left(600)));
    // Each command only needs to appear somewhere in the page.
    for (const char* command : {"discover", "status", "firmware", "leave"})
        QVERIFY2(page.contains(command), command);
}

QString InstallTest::run(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables, a passing run shows that the program needs no display and no chosen
    // platform for what it was asked.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    process.setProcessEnvironment(environment);
    // Only standard output is captured and compared; standard error reaches the test's own output
    // for diagnosis.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // After 30 seconds the process is killed and waited for, so it never outlives this call; its
    // exit status is then not NormalExit.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Starts a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(InstallTest)
#include "InstallTest.moc"
