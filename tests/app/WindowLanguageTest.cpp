// The window in German and in English against the simulated router: every page, the
// rules' sentences and Qt's own buttons in the language installed; the choice on
// "Erweitert", remembered with a note in the language chosen; --language on the
// command line.
#include "MessageBoxAnswerer.h"
#include "WindowRig.h"

#include <app/ApplicationSetup.h>
#include <resources/KespResources.h>
#include <widgets/RolloutDialog.h>
#include <widgets/WindowLanguage.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// Lets Language serve as a test data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(WindowLanguage::Language)

namespace {

using Language = WindowLanguage::Language;

// Words and letters only German has; an English window shows none of them. The router's
// own names (ZEPA, SSID) and the language's name "Deutsch" are none of these.
const QRegularExpression germanWord(
    QStringLiteral("[äöüÄÖÜß„“]|\\b(der|die|das|den|dem|des|und|oder|nicht|ist|sind|wird|mit|von|für|bei|zu|"
                   "Sie|Ihr|Gerät|Geräte|Seite|Datei|Einstellung|Einstellungen|wählen|Verlauf|Aufzeichnung|"
                   "Konfiguration|Serienkonfiguration|Etiketten|Anwenden|verwerfen|Abbrechen|Schließen|Ja|Nein)\\b"));

// Every text the widget and its children show as words: labels, buttons, titles,
// tooltips, list and box entries, placeholders. What fields hold is the router's.
QStringList shownTexts(const QWidget& top)
{
    // The top widget's own title and tooltip count as well as its children's.
    QStringList texts{top.windowTitle(), top.toolTip()};
    // findChildren searches recursively by default, so widgets nested in pages and groups are
    // included.
    for (const QWidget* widget : top.findChildren<QWidget*>()) {
        texts << widget->toolTip() << widget->windowTitle();
        // Each widget is taken by the first cast that fits. A line edit contributes only its
        // placeholder, never the value it holds.
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << button->text();
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            texts << group->title();
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            texts << edit->placeholderText();
        else if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
        } else if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text() << list->item(i)->toolTip();
        }
    }
    // Empty entries are dropped so that a failure report lists only real texts.
    texts.removeAll(QString());
    return texts;
}

QStringList germanIn(const QStringList& texts)
{
    QStringList found;
    for (const QString& text : texts) {
        // One matching word or letter flags the whole text.
        if (germanWord.match(text).hasMatch())
            found << text;
    }
    return found;
}

// What the program logs while it lives, passed on to Qt Test's own handler as well.
QStringList logged;
// The handler in place before keepLogged; keepLogged calls it without a null check, so it must be
// set when keepLogged is installed.
QtMessageHandler testHandler = nullptr;

void keepLogged(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Every message is kept for the language checks and still passed on, so Qt Test sees it as
    // usual.
    logged << message;
    testHandler(type, context, message);
}

// The language's code, used in screenshot file names.
QString languageName(Language language)
{
    return WindowLanguage::code(language);
}

} // namespace

class WindowLanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowSpeaksTheLanguageInstalled_data();
    void windowSpeaksTheLanguageInstalled();
    void choiceIsRememberedWithANoteInTheLanguageChosen();
    void commandLineChoosesTheLanguage_data();
    void commandLineChoosesTheLanguage();

private:
    // Temporary folder for the user's settings, so the remembered choice is never written to the
    // real settings.
    QTemporaryDir settings_;
};

void WindowLanguageTest::initTestCase()
{
    // The choice is remembered in the user's settings; other tests read theirs.
    QVERIFY(settings_.isValid());
    // Set before the first settings access, so QSettings writes into the temporary folder.
    qputenv("XDG_CONFIG_HOME", settings_.path().toUtf8());
    initKespResources();
}

void WindowLanguageTest::windowSpeaksTheLanguageInstalled_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QStringList>("pageNames");
    QTest::addColumn<QString>("ruleSentence");
    QTest::addColumn<QString>("discardQuestion");
    QTest::addColumn<QStringList>("questionButtons");
    // English after German: what German installed is gone again.
    QTest::newRow("German") << Language::German
                            << QStringList{"Mobile", "Port 1", "LAN", "WiFi", "ZEPA", "Sicherheit", "Erweitert"}
                            << "Der DHCP-Bereich 192.168.1.250 bis 192.168.1.399 reicht über das LAN 192.168.1.0/24 "
                               "hinaus."
                            << "Änderungen verwerfen?" << QStringList{"Ja", "Nein"};
    // Running English between two German rows shows that installing a language removes the one
    // installed before.
    QTest::newRow("English") << Language::English
                             << QStringList{"Mobile", "Port 1", "LAN", "WiFi", "ZEPA", "Security", "Advanced"}
                             << "The DHCP pool 192.168.1.250 to 192.168.1.399 runs past the LAN 192.168.1.0/24."
                             << "Discard changes?" << QStringList{"Yes", "No"};
    QTest::newRow("German again") << Language::German
                                  << QStringList{"Mobile", "Port 1", "LAN", "WiFi", "ZEPA", "Sicherheit", "Erweitert"}
                                  << "Der DHCP-Bereich 192.168.1.250 bis 192.168.1.399 reicht über das LAN "
                                     "192.168.1.0/24 hinaus."
                                  << "Änderungen verwerfen?" << QStringList{"Ja", "Nein"};
}

void WindowLanguageTest::windowSpeaksTheLanguageInstalled()
{
    QFETCH(Language, language);
    QFETCH(QStringList, pageNames);
    QFETCH(QString, ruleSentence);
    QFETCH(QString, discardQuestion);
    QFETCH(QStringList, questionButtons);
    // Installs the row's language before the window is built, so every text is created in it.
    QVERIFY(ApplicationSetup::installTranslations(*qApp, language));
    QCOMPARE(WindowLanguage::inUse(), language);
    const QString code = languageName(language);
    logged.clear();
    // Installed after logged is cleared, so the check at the end sees only this row's messages.
    // The scope guard puts the previous handler back however the row ends.
    testHandler = qInstallMessageHandler(keepLogged);
    const auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(testHandler); });

    WindowRig rig;
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    keepScreenshot(rig.window, "page-instructions-" + code);
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    auto* pages = field<QListWidget>(rig.window, "pageSelector");
    QStringList shownPages;
    for (int i = 0; i < pages->count(); ++i)
        shownPages << pages->item(i)->text();
    QCOMPARE(shownPages, pageNames);
    // Only the English window is searched, because German words are expected in the German one.
    if (language == Language::English) {
        const QStringList german = germanIn(shownTexts(rig.window));
        QVERIFY2(german.isEmpty(), qPrintable("German in the English window: " + german.join(" | ")));
    }
    // Pages 0, 2 and 6 are mobile, LAN and advanced, each saved under its name and the language
    // code.
    for (const auto& [page, name] : {std::pair{0, "mobile"}, std::pair{2, "lan"}, std::pair{6, "advanced"}}) {
        pages->setCurrentRow(page);
        // A picture for people: the status that just came in laid out first.
        if (!qEnvironmentVariableIsEmpty("KESP_SCREENSHOTS"))
            QTest::qWait(300);
        keepScreenshot(rig.window, QStringLiteral("page-%1-%2").arg(name, code));
    }
    QCOMPARE(field<QComboBox>(rig.window, "languageChoice")->currentText(), WindowLanguage::ownName(language));

    // A rule the form breaks says itself in the window's language, from the model's words.
    auto* start = field<QSpinBox>(rig.window, "dhcpStart");
    start->setValue(250);
    // setValue alone does not emit editingFinished, so the signal is sent by hand to make the rule
    // check run.
    emit start->editingFinished();
    const QString applyTip = field<QPushButton>(rig.window, "applyButton")->toolTip();
    // The Apply button's tooltip ends with the sentence, and the field's tooltip begins with it.
    QVERIFY2(applyTip.endsWith(ruleSentence), qPrintable(applyTip));
    QVERIFY2(start->toolTip().startsWith(ruleSentence), qPrintable(start->toolTip()));
    pages->setCurrentRow(2);
    keepScreenshot(rig.window, QStringLiteral("page-lan-rule-broken-%1").arg(code));

    // A question with Qt's own buttons, which follow the language too.
    MessageBoxAnswerer boxes(QMessageBox::No);
    boxes.onBoxShown = [&](QMessageBox& box) { keepScreenshot(box, "message-discard-changes-" + code); };
    field<QPushButton>(rig.window, "cancelButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles, QStringList{discardQuestion}, 5000);
    // The buttons' texts come from Qt's own translations and must match the installed language.
    QCOMPARE(QStringList(boxes.buttonTexts.first().values()), questionButtons);
    if (language == Language::English)
        QVERIFY2(germanIn(boxes.texts).isEmpty(), qPrintable(boxes.texts.join(' ')));

    // Parented to the window, as the window shows it, and checked for German in the English row.
    RolloutDialog dialog(&rig.window);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    keepScreenshot(dialog, "rollout-dialog-" + code);
    if (language == Language::English) {
        const QStringList german = germanIn(shownTexts(dialog));
        QVERIFY2(german.isEmpty(), qPrintable("German in the English roll-out dialog: " + german.join(" | ")));
    }
    // Support reads the log: English whatever the window speaks.
    QVERIFY(!logged.isEmpty());
    // The log must hold no German word in any row, German ones included.
    QVERIFY2(germanIn(logged).isEmpty(), qPrintable(germanIn(logged).join('\n')));
}

void WindowLanguageTest::choiceIsRememberedWithANoteInTheLanguageChosen()
{
    QVERIFY(ApplicationSetup::installTranslations(*qApp, Language::German));
    // Without a stored key the remembered choice falls back to German.
    QSettings().remove("window/language");
    QCOMPARE(WindowLanguage::remembered(), Language::German);
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    auto* choice = field<QComboBox>(rig.window, "languageChoice");
    auto* outcome = field<QLabel>(rig.window, "outcomeLine");
    QVERIFY(outcome);
    // English first, then German, so the second choice overwrites the first and each note is in
    // the language just chosen.
    for (const auto& [language, note] :
         {std::pair{Language::English, "English takes effect the next time the configurator starts."},
          std::pair{Language::German, "Deutsch gilt ab dem nächsten Start des Konfigurationstools."}}) {
        const int index = choice->findText(WindowLanguage::ownName(language));
        QVERIFY(index >= 0);
        choice->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, so the signal is sent by hand as a user's pick
        // would send it.
        emit choice->activated(index);
        QCOMPARE(WindowLanguage::remembered(), language);
        // The setting stores the language's code, not its shown name.
        QCOMPARE(QSettings().value("window/language").toString(), WindowLanguage::code(language));
        QCOMPARE(outcome->text(), QString(note));
        // Until the next start the window keeps its language.
        QCOMPARE(field<QListWidget>(rig.window, "pageSelector")->item(6)->text(), QString("Erweitert"));
    }
}

void WindowLanguageTest::commandLineChoosesTheLanguage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    // Without --language the help is in German.
    QTest::newRow("German without a choice") << QStringList{"--help"} << 0 << "Richtet einen KESP Rovured M ein";
    QTest::newRow("English") << QStringList{"--language", "en", "--help"} << 0
                             << "Configures a KESP Rovured M connected to this PC";
    // Qt's own option texts follow.
    QTest::newRow("Qt's texts in English") << QStringList{"--language", "en", "--help"} << 0
                                           << "Displays help on commandline options.";
    QTest::newRow("Qt's texts in German") << QStringList{"--language", "de", "--help"} << 0
                                          << "Zeigt Hilfe zu den Kommandozeilenoptionen an.";
    // Unlike the other rows, this one passes -platform offscreen itself. It expects exit code 1
    // and a German sentence naming the allowed codes.
    QTest::newRow("no such language") << QStringList{"--language", "fr", "-platform", "offscreen"} << 1
                                      << "kesp-configurator: --language nimmt de oder en, nicht „fr“.\n";
}

void WindowLanguageTest::commandLineChoosesTheLanguage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    // Each run gets a fresh, empty settings folder, so no choice remembered earlier changes the
    // language.
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", home.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    // Runs the built program at the path the macro holds, with the row's arguments.
    program.start(QStringLiteral(KESP_CONFIGURATOR), arguments);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), exitCode);
    // Output and error output are joined, so the expected text may come from either.
    const QString said = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    QVERIFY2(said.contains(output), qPrintable(said));
}

QTEST_MAIN(WindowLanguageTest)
#include "WindowLanguageTest.moc"
