// Qt's own texts in the window's language: German loaded from the system's Qt
// translations at start (a machine without them still runs the program, with Qt's
// English texts), English in place of German when that is chosen.
#include <app/ApplicationSetup.h>
#include <resources/KespResources.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class ApplicationSetupTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: a translator, once installed, stays for the rest of the program.
    void missingTranslationsLeaveQtsEnglishTexts();
    void standardButtonsReadGerman_data();
    void standardButtonsReadGerman();
    void fileDialogReadsGerman();
    void englishReplacesGerman();

private:
    static QString buttonText(QDialogButtonBox::StandardButton which);
    static bool installGerman();
};

bool ApplicationSetupTest::installGerman()
{
    return ApplicationSetup::installTranslations(*qApp, WindowLanguage::Language::German);
}

QString ApplicationSetupTest::buttonText(QDialogButtonBox::StandardButton which)
{
    QDialogButtonBox box(which);
    return box.button(which)->text().remove(QLatin1Char('&'));
}

void ApplicationSetupTest::missingTranslationsLeaveQtsEnglishTexts()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("qtbase_de\\.qm.* not in .*English"));
    QVERIFY(!ApplicationSetup::installTranslations(*qApp, WindowLanguage::Language::German, empty.path()));
    QCOMPARE(buttonText(QDialogButtonBox::Cancel), QString("Cancel"));
}

void ApplicationSetupTest::standardButtonsReadGerman_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << "Ja";
    QTest::newRow("No") << int(QDialogButtonBox::No) << "Nein";
    QTest::newRow("OK") << int(QDialogButtonBox::Ok) << "OK";
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << "Abbrechen";
    QTest::newRow("Open") << int(QDialogButtonBox::Open) << "Öffnen";
}

void ApplicationSetupTest::standardButtonsReadGerman()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    QVERIFY2(installGerman(), qPrintable("no qtbase_de.qm in " + QtCompat::translationsDirectory()));
    QCOMPARE(buttonText(QDialogButtonBox::StandardButton(button)), text);
}

// The firmware image is chosen with Qt's own file dialog, which speaks German too.
void ApplicationSetupTest::fileDialogReadsGerman()
{
    QVERIFY(installGerman());
    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QStringList texts;
    for (QAbstractButton* button : buttons->buttons())
        texts.append(button->text().remove(QLatin1Char('&')));
    texts.sort();
    QCOMPARE(texts, (QStringList{"Abbrechen", "Öffnen"}));
    auto* fileNameLabel = dialog.findChild<QLabel*>("fileNameLabel");
    QVERIFY(fileNameLabel);
    QVERIFY2(fileNameLabel->text().remove(QLatin1Char('&')).startsWith("Dateiname"), qPrintable(fileNameLabel->text()));
}

// Chosen after German: Qt's buttons and file dialog and the program's own texts are
// English, nothing German is left installed.
void ApplicationSetupTest::englishReplacesGerman()
{
    initKespResources();
    QVERIFY(installGerman());
    QCOMPARE(buttonText(QDialogButtonBox::Cancel), QString("Abbrechen"));
    QVERIFY(ApplicationSetup::installTranslations(*qApp, WindowLanguage::Language::English));
    QCOMPARE(WindowLanguage::inUse(), WindowLanguage::Language::English);
    QCOMPARE(buttonText(QDialogButtonBox::Cancel), QString("Cancel"));
    QCOMPARE(buttonText(QDialogButtonBox::Yes), QString("Yes"));
    QCOMPARE(QCoreApplication::translate("ConfigurationWidget", "Erweitert"), QString("Advanced"));
    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* fileNameLabel = dialog.findChild<QLabel*>("fileNameLabel");
    QVERIFY(fileNameLabel);
    QVERIFY2(fileNameLabel->text().remove(QLatin1Char('&')).startsWith("File name"), qPrintable(fileNameLabel->text()));

    QVERIFY(installGerman());
    QCOMPARE(WindowLanguage::inUse(), WindowLanguage::Language::German);
    QCOMPARE(QCoreApplication::translate("ConfigurationWidget", "Erweitert"), QString("Erweitert"));
}

QTEST_MAIN(ApplicationSetupTest)
#include "ApplicationSetupTest.moc"
