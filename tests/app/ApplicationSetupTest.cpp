// Qt's own German texts: loaded from the system's Qt translations at start, and a
// machine without them still runs the program, with Qt's English texts.
#include <app/ApplicationSetup.h>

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

private:
    static QString buttonText(QDialogButtonBox::StandardButton which);
    static bool installGerman();
};

bool ApplicationSetupTest::installGerman()
{
    static const bool installed = ApplicationSetup::installQtTranslations(*qApp);
    return installed;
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
    QVERIFY(!ApplicationSetup::installQtTranslations(*qApp, empty.path()));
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

QTEST_MAIN(ApplicationSetupTest)
#include "ApplicationSetupTest.moc"
