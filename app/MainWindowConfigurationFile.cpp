/*
 * Saves the connected router's configuration as last read to a JSON file, and loads such a file
 * into the form as values that are not yet applied. The two request slots get a file name from a
 * file dialog, remember its folder, and hand it to saveConfiguration or loadConfiguration. Those
 * two can also be called directly and return whether they succeeded. Loading stops at an
 * unreadable file, asks before taking a file saved from another model, and checks the changes with
 * a WritePlan against this router's firmware. Every refusal leaves the form as it was.
 */
#include "MainWindow.h"

#include "AppLog.h"

#include <editor/ConfigurationWidget.h>
#include <model/ConfigurationFile.h>
#include <model/ConfigurationPayload.h>
#include <model/OutsideText.h>
#include <model/WritePlan.h>
#include <widgets/RecentFolders.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QMessageBox>

// Saving the router's configuration to a file and loading one into the form.

namespace {

// QT_TRANSLATE_NOOP only marks the text for the MainWindow context, so it can live in a plain
// array; it is translated at each use by tr(). The *.json pattern applies to both the save and the
// open dialog.
const char fileFilter[] = QT_TRANSLATE_NOOP("MainWindow", "KESP Rovured Konfiguration (*.json)");

} // namespace

void MainWindow::onSaveConfigurationRequested()
{
    // The proposed name is the device's serial number plus .json, so serial 1234 suggests
    // 1234.json, placed by RecentFolders for the configuration kind.
    const QString suggested =
        RecentFolders::suggest(RecentFolders::Kind::Configuration, workflow_.device().serialNumber + QLatin1String(".json"));
    const QString fileName =
        QFileDialog::getSaveFileName(this, tr("Konfiguration speichern"), suggested, tr(fileFilter));
    // An empty name means the dialog was cancelled, so nothing is remembered or written.
    if (fileName.isEmpty())
        return;
    RecentFolders::remember(RecentFolders::Kind::Configuration, fileName);
    // No is the default button, and any answer other than Yes saves without the PIN and passwords.
    const auto answer = QMessageBox::question(
        this, tr("Passwörter speichern"),
        tr("Sollen die PIN, das APN Passwort und das WiFi Passwort mit in der Datei gespeichert werden?\n"
           "Die Datei ist dann nur für Ihr Benutzerkonto lesbar."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    saveConfiguration(fileName, answer == QMessageBox::Yes);
}

void MainWindow::onLoadConfigurationRequested()
{
    const QString fileName = QFileDialog::getOpenFileName(
        this, tr("Konfiguration laden"), RecentFolders::folder(RecentFolders::Kind::Configuration), tr(fileFilter));
    if (fileName.isEmpty())
        return;
    RecentFolders::remember(RecentFolders::Kind::Configuration, fileName);
    loadConfiguration(fileName);
}

// Returns true after a successful write and shows the file name in the editor. On failure it logs
// the refusal's text and shows the native path with the refusal's sentence in a critical box.
bool MainWindow::saveConfiguration(const QString& fileName, bool withSecrets)
{
    // The router's configuration as last read, not the form: the file keeps what is
    // known to work, whatever is being typed meanwhile.
    const ConfigurationFile::Contents contents =
        ConfigurationFile::fromRouter(workflow_.configuration(), workflow_.device().model, workflow_.device().serialNumber,
                                      workflow_.device().firmwareRevision, withSecrets,
                                      QDateTime::currentDateTimeUtc());
    // Filled by save only when it refuses: its text goes to the log and its sentence to the user.
    ConfigurationFile::Refusal refusal;
    if (ConfigurationFile::save(fileName, contents, refusal)) {
        qCInfo(lcApp) << "configuration saved to" << fileName << (withSecrets ? "with" : "without") << "secrets";
        // Only the file name, not the whole path, appears in the outcome line.
        editor->showOutcome(tr("Konfiguration in %1 gespeichert.").arg(OutsideText::visible(QFileInfo(fileName).fileName())));
        return true;
    }
    qCInfo(lcApp).noquote() << "configuration not saved:" << ConfigurationFile::text(refusal);
    const QString text = tr("Die Konfiguration konnte nicht gespeichert werden.\n\n%1")
                             .arg(OutsideText::visible(QDir::toNativeSeparators(fileName)))
        + QLatin1String("\n\n") + ConfigurationFile::sentence(refusal);
    QMessageBox::critical(this, tr("Konfiguration speichern"), text);
    return false;
}

bool MainWindow::loadConfiguration(const QString& fileName)
{
    ConfigurationFile::Refusal refusal;
    // load returns an empty optional and fills refusal when it will not take the file.
    const auto contents = ConfigurationFile::load(fileName, refusal);
    if (!contents) {
        qCInfo(lcApp) << "configuration file refused:" << ConfigurationFile::text(refusal);
        QMessageBox::warning(this, tr("Konfiguration laden"),
                             tr("Die Datei kann nicht geladen werden:\n%1\n\nEs wurde nichts geändert.")
                                 .arg(ConfigurationFile::sentence(refusal)));
        return false;
    }
    // A file that records no model is taken without asking. Only a non-empty model that differs
    // from the connected one prompts, and No is the default there.
    if (!contents->model.isEmpty() && contents->model != workflow_.device().model) {
        const auto answer = QMessageBox::question(
            this, tr("Anderes Modell"),
            tr("Die Konfiguration wurde von einem %1 gespeichert, verbunden ist ein %2. "
               "Möchten Sie sie trotzdem laden?")
                .arg(OutsideText::visible(contents->model), OutsideText::visible(workflow_.device().model)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
    }
    // What the file would change on this router, judged with its firmware and the
    // rest of its configuration, as an apply will be.
    const WritePlan plan = WritePlan::prepare(
        workflow_.configuration(), ConfigurationPayload::changes(workflow_.configuration(), contents->configuration),
        workflow_.device().firmwareRevision);
    // An unsound plan means the file sets a value this router would refuse. The offending key and
    // the rule's sentence are shown, and showAsTyped is never reached.
    if (!plan.isSound()) {
        const QString key = plan.ruleBreak().key();
        qCInfo(lcApp) << "configuration file does not fit this router:" << plan.ruleBreak().text();
        QMessageBox::warning(this, tr("Konfiguration laden"),
                             tr("Die Datei passt nicht zu diesem Gerät: der Wert von %1 wird nicht "
                                "angenommen. %2\n\nEs wurde nichts geändert.")
                                 .arg(OutsideText::visible(key), plan.ruleBreak().sentence()));
        return false;
    }

    // As if typed: the form shows the file's values over the router's, and "Anwenden"
    // writes the pairs that differ.
    showAsTyped(contents->configuration);
    qCInfo(lcApp) << "configuration loaded from" << fileName << "with" << plan.differences().size() << "differences";
    const QString name = OutsideText::visible(QFileInfo(fileName).fileName());
    // The setting count picks the wording: 0 says the device already holds these values, 1 is
    // singular, and 3 gives "3 Werte aus name.json geladen".
    const int values = plan.settingCount();
    editor->showOutcome(values == 0 ? tr("%1 geladen: Das Gerät hat diese Werte schon.").arg(name)
                        : values == 1 ? tr("1 Wert aus %1 geladen; noch nicht angewendet.").arg(name)
                                      : tr("%1 Werte aus %2 geladen; noch nicht angewendet.").arg(values).arg(name));
    return true;
}
