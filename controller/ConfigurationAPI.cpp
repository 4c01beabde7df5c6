#include "ConfigurationAPI.h"

#include <session/FirmwareImageFile.h>
#include <session/RouterWorkflow.h>
#include <widgets/FirmwareInstallDialog.h>
#include <widgets/FirmwareUploadDialog.h>
#include <widgets/RecentFolders.h>

#include <QFileDialog>

ConfigurationAPI::ConfigurationAPI(RouterWorkflow& workflow, QWidget* dialogParent)
    : workflow_(workflow)
    , dialogParent_(dialogParent)
{
    connect(&workflow_, &RouterWorkflow::uploadStarted, this, &ConfigurationAPI::onStarted);
    connect(&workflow_, &RouterWorkflow::uploadFinished, this, &ConfigurationAPI::onFinished);
}

ConfigurationAPI::~ConfigurationAPI() = default;

void ConfigurationAPI::updateFirmware()
{
    // The button that leads here lives on the editor page, which shows only while
    // connected; should the link end first, nothing is read and nothing sent.
    if (workflow_.state() != RouterWorkflow::State::Ready)
        return;
    // Over the window, in the folder the last image came from.
    const QString fileName =
        QFileDialog::getOpenFileName(dialogParent_, tr("Firmware-Datei wählen"),
                                     RecentFolders::folder(RecentFolders::Kind::Firmware),
                                     tr("KESP Rovured Firmware-Dateien (*.qzw)"));
    if (fileName.isEmpty())
        return;
    RecentFolders::remember(RecentFolders::Kind::Firmware, fileName);
    uploadFirmware(fileName);
}

void ConfigurationAPI::uploadFirmware(const QString& fileName)
{
    uploading_ = true;
    workflow_.uploadFirmware(fileName);
}

void ConfigurationAPI::onStarted()
{
    if (!uploading_)
        return;
    if (!uploadDialog_) {
        uploadDialog_ = new FirmwareUploadDialog(dialogParent_);
        connect(&workflow_, &RouterWorkflow::uploadProgress, uploadDialog_, &FirmwareUploadDialog::setProgress);
    }
    uploadDialog_->setWindowModality(Qt::WindowModal);
    uploadDialog_->open();
}

// Also called with false when the connection ends before the router answered, so the
// upload dialog, which the user cannot close, never stays behind.
void ConfigurationAPI::onFinished(bool ok)
{
    if (!std::exchange(uploading_, false))
        return;
    if (uploadDialog_)
        uploadDialog_->done(0);
    if (!ok) {
        const auto& refused = workflow_.refusedImage();
        emit uploadFailed(refused ? refused->refusalSentence() : QString());
        return;
    }
    if (!installDialog_)
        installDialog_ = new FirmwareInstallDialog(installSeconds, dialogParent_);
    installDialog_->setWindowModality(Qt::WindowModal);
    installDialog_->open();
}
