#include "ConfigurationAPI.h"

#include <session/ConnectionState.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>

ConfigurationAPI::ConfigurationAPI(QWidget* dialogParent, const QString& serial, quint16 discoveryPort,
                                   const AnswerDeadlines& deadlines)
    : RouterLink(serial, discoveryPort, deadlines)
    , dialogParent(dialogParent)
{
}

ConfigurationAPI::~ConfigurationAPI()
{
    delete progressDialog.data();
}

QString ConfigurationAPI::firmwareRefusalText() const
{
    const InputFile::Refusal refusal = firmwareFileRefusal();
    switch (refusal.problem) {
    case InputFile::Problem::None:
        return FirmwareImage::describe(firmwareImageProblem());
    case InputFile::Problem::NotRegularFile:
        return tr("Die gewählte Datei ist keine gewöhnliche Datei. Wählen Sie die Firmware-Datei selbst.");
    case InputFile::Problem::TooLarge:
        return tr("Die gewählte Datei ist zu groß für eine Firmware-Datei.");
    case InputFile::Problem::CannotOpen:
    case InputFile::Problem::CannotRead:
        break;
    }
    return tr("Die gewählte Datei kann nicht gelesen werden.");
}

void ConfigurationAPI::updateFirmware()
{
    Started started = [this] {
        if (!progressDialog) {
            progressDialog = new QProgressDialog(dialogParent);
            progressDialog->setWindowModality(Qt::ApplicationModal);
            progressDialog->setMinimumWidth(400);
            progressDialog->setRange(0, 0);
            progressDialog->setWindowTitle(tr("Firmware aktualisieren"));
            progressDialog->setCancelButton(nullptr);
        }
        progressDialog->setLabelText(tr("Lade Firmware auf das KESP Rovured..."));
        progressDialog->show();
    };
    Finished finished = [this](bool ok) {
        if (progressDialog) {
            progressDialog->hide();
            delete progressDialog.data();
        }
        if (ok) {
            QMessageBox::information(dialogParent, tr("Firmware aktualisieren"),
                                     tr("Die Firmware wurde erfolgreich auf das KESP Rovured M übertragen.\n"
                                        "Das Gerät installiert das Update und startet danach neu.\n\n"
                                        "Stromzufuhr während des Vorgangs nicht Trennen!"));
            return;
        }
        const QString refusal = firmwareRefusalText();
        QMessageBox::critical(dialogParent, tr("Firmware aktualisieren"),
                              refusal.isEmpty() ? tr("Die Firmware konnte nicht aktualisiert werden.")
                                                : tr("Die Firmware konnte nicht aktualisiert werden.")
                                                      + QLatin1String("\n\n") + refusal);
    };
    updateFirmware(std::move(started), std::move(finished));
}

void ConfigurationAPI::updateFirmware(Started started, Finished finished)
{
    // The button that leads here lives on the editor page, which shows only while
    // connected; should the link end first, nothing is read and nothing sent.
    if (state() != QLatin1String(ConnectionState::connected)) {
        finished(false);
        return;
    }
    const QString fileName = QFileDialog::getOpenFileName(nullptr, tr("Firmware-Datei wählen"), QString(),
                                                          tr("KESP Rovured Firmware-Dateien (*.qzw)"));
    if (fileName.isEmpty())
        return;
    uploadFirmware(fileName, std::move(started), std::move(finished));
}
