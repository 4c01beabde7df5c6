#include "MainWindow.h"

#include "AppLog.h"

#include <editor/ConfigurationWidget.h>
#include <model/ConfigurationFile.h>
#include <model/ConfigurationPayload.h>
#include <model/ConfigurationRules.h>
#include <model/OutsideText.h>
#include <model/WritePlan.h>

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QMessageBox>

// Saving the router's configuration to a file and loading one into the form.

namespace {

const char fileFilter[] = QT_TRANSLATE_NOOP("MainWindow", "KESP Rovured Konfiguration (*.json)");

} // namespace

void MainWindow::onSaveConfigurationRequested()
{
    const QString suggested = QDir(QDir::homePath()).filePath(session_.device().serialNumber + QLatin1String(".json"));
    const QString fileName =
        QFileDialog::getSaveFileName(this, tr("Konfiguration speichern"), suggested, tr(fileFilter));
    if (fileName.isEmpty())
        return;
    const auto answer = QMessageBox::question(
        this, tr("Passwörter speichern"),
        tr("Sollen die PIN, das APN Passwort und das WiFi Passwort mit in der Datei gespeichert werden?\n"
           "Die Datei ist dann nur für Ihr Benutzerkonto lesbar."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    saveConfiguration(fileName, answer == QMessageBox::Yes);
}

void MainWindow::onLoadConfigurationRequested()
{
    const QString fileName =
        QFileDialog::getOpenFileName(this, tr("Konfiguration laden"), QDir::homePath(), tr(fileFilter));
    if (!fileName.isEmpty())
        loadConfiguration(fileName);
}

bool MainWindow::saveConfiguration(const QString& fileName, bool withSecrets)
{
    // The router's configuration as last read, not the form: the file keeps what is
    // known to work, whatever is being typed meanwhile.
    const ConfigurationFile::Contents contents =
        ConfigurationFile::fromRouter(configuration_, session_.device().model, session_.device().serialNumber,
                                      session_.device().firmwareRevision, withSecrets,
                                      QDateTime::currentDateTimeUtc());
    ConfigurationFile::Refusal refusal;
    if (ConfigurationFile::save(fileName, contents, refusal)) {
        qCInfo(kespApp) << "configuration saved to" << fileName << (withSecrets ? "with" : "without") << "secrets";
        return true;
    }
    QString text = tr("Die Konfiguration konnte nicht gespeichert werden.\n\n%1")
                       .arg(OutsideText::visible(QDir::toNativeSeparators(fileName)));
    if (refusal.problem == ConfigurationFile::Problem::SymbolicLink)
        text += QLatin1String("\n\n")
                + tr("Unter diesem Namen steht eine symbolische Verknüpfung. Sie bleibt, wie sie ist; wählen Sie "
                     "die Datei selbst oder einen anderen Namen.");
    QMessageBox::critical(this, tr("Konfiguration speichern"), text);
    return false;
}

bool MainWindow::loadConfiguration(const QString& fileName)
{
    ConfigurationFile::Refusal refusal;
    const auto contents = ConfigurationFile::load(fileName, refusal);
    if (!contents) {
        qCInfo(kespApp) << "configuration file refused:" << ConfigurationFile::describe(refusal);
        QMessageBox::warning(this, tr("Konfiguration laden"),
                             tr("Die Datei kann nicht geladen werden:\n%1\n\nEs wurde nichts geändert.")
                                 .arg(refusalText(refusal)));
        return false;
    }
    if (!contents->model.isEmpty() && contents->model != session_.device().model) {
        const auto answer = QMessageBox::question(
            this, tr("Anderes Modell"),
            tr("Die Konfiguration wurde von einem %1 gespeichert, verbunden ist ein %2. "
               "Möchten Sie sie trotzdem laden?")
                .arg(OutsideText::visible(contents->model), OutsideText::visible(session_.device().model)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
    }
    // What the file would change on this router, judged with its firmware and the
    // rest of its configuration, as an apply will be.
    const WritePlan plan = WritePlan::prepare(
        configuration_, ConfigurationPayload::changes(configuration_, contents->configuration),
        session_.device().firmwareRevision);
    if (!plan.isSound()) {
        const QString key = plan.ruleBreak().key();
        qCInfo(kespApp) << "configuration file does not fit this router:" << plan.ruleBreak().text();
        QMessageBox::warning(this, tr("Konfiguration laden"),
                             tr("Die Datei passt nicht zu diesem Gerät: der Wert von %1 wird nicht "
                                "angenommen. %2\n\nEs wurde nichts geändert.")
                                 .arg(OutsideText::visible(key), plan.ruleBreak().sentence()));
        return false;
    }

    // As if typed: the form shows the file's values over the router's, the router's
    // configuration stays what the comparison starts from, and "Anwenden" writes the
    // pairs that differ.
    ConfigurationMap shown = configuration_;
    for (auto it = contents->configuration.cbegin(); it != contents->configuration.cend(); ++it)
        shown.insert(it.key(), it.value());
    editor->loadConfiguration(shown);
    onMightHaveChanges();
    qCInfo(kespApp) << "configuration loaded from" << fileName << "with" << plan.differences().size() << "differences";
    return true;
}

QString MainWindow::refusalText(const ConfigurationFile::Refusal& refusal) const
{
    using Problem = ConfigurationFile::Problem;
    // The file's own words (a key, a version) are shown as text, never as controls.
    const QString subject = OutsideText::visible(refusal.subject);
    switch (refusal.problem) {
    case Problem::CannotRead:
        return tr("Die Datei konnte nicht gelesen werden.");
    case Problem::NotRegularFile:
        return tr("Das ist keine gewöhnliche Datei, sondern zum Beispiel ein Ordner, eine Pipe oder ein Gerät.");
    case Problem::TooLarge:
        return tr("Die Datei ist zu groß für eine Konfigurationsdatei (mehr als %1 MiB).")
            .arg(ConfigurationFile::largestFile / (1024 * 1024));
    case Problem::NotJson:
    case Problem::OtherFormat:
        return tr("Die Datei ist keine Konfigurationsdatei des KESP Rovured Konfigurationstools.");
    case Problem::NewerFormat:
        return tr("Die Datei wurde von einer neueren Version des Konfigurationstools gespeichert "
                  "(Format %1).")
            .arg(subject);
    case Problem::Malformed:
        return tr("Die Datei ist beschädigt (%1).").arg(subject);
    case Problem::DuplicateKey:
        return tr("Die Datei enthält den Schlüssel %1 mehrfach; welcher Wert gemeint ist, ist nicht klar.")
            .arg(subject);
    case Problem::UnknownKey:
        return tr("Die Datei enthält den unbekannten Schlüssel %1.").arg(subject);
    case Problem::NotSetByUser:
        return tr("Die Datei enthält den Schlüssel %1, der nicht aus einer Datei übernommen wird.").arg(subject);
    case Problem::InvalidValue:
        return tr("Der Wert von %1 ist ungültig.").arg(subject) + QLatin1Char(' ') + refusal.ruleBreak.sentence();
    case Problem::None:
    case Problem::CannotWrite:
    case Problem::SymbolicLink:
        break;
    }
    return {};
}
