// Which devices the window admits by their firmware revision, and that a refused one
// ends the program with exit status -1. The refusals end the process, so they run in
// a child: this test program started again with --admission-child.
#include "MessageBoxAnswerer.h"
#include "WindowRig.h"

#include <app/ApplicationSetup.h>
#include <resources/KespResources.h>

#include <QLabel>
#include <QProcess>
#include <QtTest>

#include <cstdio>

namespace {

// Compared against the titles and texts MessageBoxAnswerer collected, so they must match the
// window's exactly.
const QString questionTitle = QStringLiteral("Inoffizielle Version");
const QString questionText = QStringLiteral(
    "Das KESP Rovured M läuft mit einer nicht offiziell unterstützen Version, dies kann zu unvorhergesehenen "
    "Problemen führen. Möchten Sie trotzdem forfahren?");
const QString refusalTitle = QStringLiteral("Konfigurationstool aktualisieren");

QMessageBox::StandardButton button(const QString& answer)
{
    // Any answer but "no", the empty one of rows that expect no question included, presses Yes.
    return answer == QLatin1String("no") ? QMessageBox::No : QMessageBox::Yes;
}

// The child: a window hears one announcement; every box it shows is printed and
// answered. Reaching "Connecting" means the device was admitted.
int admissionChild(const QString& firmware, const QString& answer)
{
    MainWindow window(freeSharedPort());
    window.show();
    // Each box becomes one tab-separated line, its newlines turned to spaces, so the parent can
    // split by lines and then by fields.
    MessageBoxAnswerer boxes(button(answer));
    boxes.onBox = [](const QString& title, const QString& text) {
        std::printf("box\t%s\t%s\n", qPrintable(title), qPrintable(QString(text).replace('\n', ' ')));
        std::fflush(stdout);
    };
    // Reaching Connecting is taken as admission and ends the child with 0; a refusal ends the
    // process with its own exit code instead.
    QObject::connect(&window.workflow(), &RouterWorkflow::stateChanged, &window, [](RouterWorkflow::State state) {
        if (state == RouterWorkflow::State::Connecting) {
            std::printf("admitted\n");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
    });
    QUdpSocket socket;
    // One announcement with the fixed prefix, model and serial number, then the firmware under
    // test, sent over IPv6 loopback to this window's port.
    socket.writeDatagram("HGUA KESP-Rovured-M KR0000001 " + firmware.toUtf8(), QHostAddress::LocalHostIPv6,
                         window.workflow().discoveryPort());
    // Exit code 3 if neither admission nor refusal ends the child within 20 s, a failure the
    // parent's 30 s wait can tell apart.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
    return QApplication::exec();
}

} // namespace

class AdmissionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void admitsDevice_data();
    void admitsDevice();
    void repeatedAnnouncementsAskOnlyOnce();
    void questionAnswersInGerman();
    void refusedDeviceEndsTheProgram_data();
    void refusedDeviceEndsTheProgram();
};

void AdmissionTest::initTestCase()
{
    initKespResources();
}

void AdmissionTest::admitsDevice_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("titles");
    // Rows with no titles expect no box at all; a build number or an unreadable revision asks the
    // question and is answered yes.
    QTest::newRow("release 2.0.0") << "2.0.0" << "" << QStringList();
    QTest::newRow("pre-release 2.0.0-beta2") << "2.0.0-beta2" << "" << QStringList();
    QTest::newRow("2.0.9") << "2.0.9" << "" << QStringList();
    QTest::newRow("build 2.0.0-beta2.5, yes") << "2.0.0-beta2.5" << "yes" << QStringList{questionTitle};
    QTest::newRow("unreadable abc, yes") << "abc" << "yes" << QStringList{questionTitle};
}

void AdmissionTest::admitsDevice()
{
    QFETCH(QString, firmware);
    QFETCH(QString, answer);
    QFETCH(QStringList, titles);
    WindowRig rig;
    QVERIFY(rig.device.start());
    MessageBoxAnswerer boxes(button(answer));
    rig.announce(firmware);

    // Waits up to 15 s for the window to show its editor page.
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.currentIndex(), int(MainWindow::EditorPage), 15000);
    QCOMPARE(boxes.titles, titles);
    if (!titles.isEmpty())
        QCOMPARE(boxes.texts.first(), questionText);
    // The editor shows the revision as announced.
    auto* label = rig.window.findChild<QLabel*>("firmwareRevision");
    QVERIFY(label);
    // QVERIFY2 prints the label's text when it lacks the revision.
    QVERIFY2(label->text().contains(firmware), qPrintable(label->text()));
}

void AdmissionTest::repeatedAnnouncementsAskOnlyOnce()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    MessageBoxAnswerer boxes(QMessageBox::Yes);
    // The device goes on announcing itself while the user reads the question.
    boxes.onBox = [&rig](const QString&, const QString&) {
        rig.announce("2.0.0-beta2.5");
        rig.announce("2.0.0-beta2.5");
        QTest::qWait(500);
    };
    rig.announce("2.0.0-beta2.5");
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.currentIndex(), int(MainWindow::EditorPage), 15000);
    // A short wait lets a late question or second open appear: three announcements must give one
    // question and one open.
    QTest::qWait(300);
    QCOMPARE(boxes.titles, QStringList{questionTitle});
    QCOMPARE(rig.device.events("open").size(), 1);
}

// Qt's own texts on the standard buttons come from Qt's German translations, which the
// program loads at start as this test program does.
void AdmissionTest::questionAnswersInGerman()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    MessageBoxAnswerer boxes(QMessageBox::Yes);
    rig.announce("2.0.0-beta2.5");
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.currentIndex(), int(MainWindow::EditorPage), 15000);
    QCOMPARE(boxes.titles, QStringList{questionTitle});
    // Only the first box's buttons are checked, and there must be exactly Yes and No.
    const QMap<QMessageBox::StandardButton, QString> buttons = boxes.buttonTexts.first();
    QCOMPARE(buttons.value(QMessageBox::Yes), QString("Ja"));
    QCOMPARE(buttons.value(QMessageBox::No), QString("Nein"));
    QCOMPARE(buttons.size(), 2);
}

void AdmissionTest::refusedDeviceEndsTheProgram_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("build 2.0.0-beta2.5, no") << "2.0.0-beta2.5" << "no" << QStringList{questionTitle};
    QTest::newRow("unreadable abc, no") << "abc" << "no" << QStringList{questionTitle};
    // A revision of 2.1 or later, release or pre-release, is too new.
    QTest::newRow("2.1.0") << "2.1.0" << "" << QStringList{refusalTitle};
    QTest::newRow("2.1.0-beta1") << "2.1.0-beta1" << "" << QStringList{refusalTitle};
    QTest::newRow("3.0.0") << "3.0.0" << "" << QStringList{refusalTitle};
    QTest::newRow("10.0.0") << "10.0.0" << "" << QStringList{refusalTitle};
    // Too new whatever the answer would be: refused without the question.
    QTest::newRow("build 2.1.0-beta1.3") << "2.1.0-beta1.3" << "yes" << QStringList{refusalTitle};
}

void AdmissionTest::refusedDeviceEndsTheProgram()
{
    QFETCH(QString, firmware);
    QFETCH(QString, answer);
    QFETCH(QStringList, titles);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // offscreen lets the child show its window without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    // Separate channels keep the child's stderr out of the lines parsed below.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--admission-child", firmware, answer});
    QVERIFY(child.waitForFinished(30000));
    // SkipEmptyParts drops the empty part after the last newline.
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

    QStringList shownTitles;
    for (const QString& line : lines) {
        const QStringList fields = line.split('\t');
        // Lines other than boxes, such as "admitted", are skipped here and checked below.
        if (fields.first() != QLatin1String("box"))
            continue;
        shownTitles.append(fields.value(1));
        // The refusal text must name the revision as announced.
        if (fields.value(1) == refusalTitle) {
            QCOMPARE(fields.value(2), QString("Sie benötigen eine aktualisierte Version des Konfigurationstools um "
                                              "das KESP Rovured M in version %1 zu konfigurieren.")
                                          .arg(firmware));
        }
    }
    QCOMPARE(shownTitles, titles);
    // No "admitted" line: the child never reached Connecting.
    QVERIFY(!lines.contains("admitted"));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // An exit status of -1 reads as 255 on POSIX systems, where only the low eight bits of the
    // exit code are kept.
    QCOMPARE(child.exitCode(), 255);
}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Runs before the child branch, so the test and its child both use Qt's German translations.
    if (!ApplicationSetup::installTranslations(application, WindowLanguage::Language::German))
        std::fprintf(stderr, "Qt's German translations are missing (Debian: qt6-translations-l10n)\n");
    initKespResources();
    // Exactly three arguments led by --admission-child make this run the child; any other command
    // line runs the tests, with argv passed to QTest.
    if (argc == 4 && qstrcmp(argv[1], "--admission-child") == 0)
        return admissionChild(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]));
    AdmissionTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "AdmissionTest.moc"
