#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class FirmwareInstallDialog;
class FirmwareUploadDialog;
class QWidget;
class RouterWorkflow;

// The firmware update as the window offers it, over the router workflow: the choice of
// the image file, the dialog that shows it leaving, and the one that counts down while
// the router installs it. What went wrong is said by the window (uploadFailed), which
// decides whether a message of its own already says more.
class ConfigurationAPI : public QObject
{
    Q_OBJECT

public:
    // The router restarts after taking an image; the install dialog counts this long.
    static constexpr int installSeconds = 125;

    ConfigurationAPI(RouterWorkflow& workflow, QWidget* dialogParent);
    ~ConfigurationAPI() override;

    // Lets the user choose an image, then uploads it with the dialogs.
    Q_INVOKABLE void updateFirmware();
    // Uploads the image with the dialogs, as updateFirmware() does once the user has
    // chosen the file.
    void uploadFirmware(const QString& fileName);

signals:
    // The upload failed: the router refused the image or the connection ended first, or
    // the file was not sent at all; refusal then says why, in German.
    void uploadFailed(const QString& refusal);

private:
    void onStarted();
    void onFinished(bool ok);

    RouterWorkflow& workflow_;
    QWidget* dialogParent_;
    QPointer<FirmwareUploadDialog> uploadDialog_;
    QPointer<FirmwareInstallDialog> installDialog_;
    // An upload of ours is under way: the workflow's reports concern it.
    bool uploading_ = false;
};
