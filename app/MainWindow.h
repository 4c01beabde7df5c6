#pragma once

#include "controller/ConfigurationAPI.h"
#include "model/ConfigurationFile.h"
#include "model/ConfigurationMap.h"

#include <QIcon>
#include <QPointer>
#include <QStackedWidget>

class AnimatedIconWidget;
class ConfigurationWidget;
class FirmwareInstallDialog;
class FirmwareUploadDialog;

// The assistant's one window: a stack of four pages that follows the controller's
// state. Page 0 asks the user to press the device's configuration button, page 1 plays
// while connecting, page 2 is the editor, page 3 plays while a write takes long.
//
// The window admits the first device it hears by its firmware version, reads its
// configuration, polls its status every 2 s, writes back the changed pairs, ends the
// configuration on request and uploads firmware.
class MainWindow : public QStackedWidget
{
    Q_OBJECT

public:
    enum Page { InstructionPage = 0, ConnectingPage = 1, EditorPage = 2, ApplyingPage = 3 };

    // Devices announce themselves to discoveryPort; the program uses the device port,
    // a second window on the same machine (or a test) another one.
    explicit MainWindow(quint16 discoveryPort = kesp::connect::devicePort, QWidget* parent = nullptr);
    ~MainWindow() override;

    ConfigurationAPI& controller();
    // The configuration as the device last reported it.
    const ConfigurationMap& configuration() const;

    // Uploads the image with the window's dialogs, as the firmware button does once the
    // user has chosen the file.
    void uploadFirmware(const QString& fileName);

    // Saves the configuration as the device last reported it, as the save button does
    // once the user has chosen the file; false after telling the user it failed.
    bool saveConfiguration(const QString& fileName, bool withSecrets);
    // Fills the form from the file as if the user had typed its values; nothing is
    // written until "Anwenden". False, after telling the user why, when the file is
    // refused, does not fit the device, or the user declines a file of another model.
    bool loadConfiguration(const QString& fileName);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onConfigurableDeviceDetected_(const kesp::connect::ConfigurableDevice& device);
    void onStateChanged_(const QString& state);
    void onResponseReceived_(int primitive, int correlationNumber, int status, const QString& payload);
    void onApplyButtonPressed();
    void onCancelButtonPressed();
    void onResetButtonPressed();
    void onMightHaveChanges();
    void onFirmwareUpdateRequested();
    void onSaveConfigurationRequested();
    void onLoadConfigurationRequested();

private:
    QString refusalText(const ConfigurationFile::Refusal& refusal) const;
    ConfigurationAPI::Started firmwareUploadStarted();
    ConfigurationAPI::Finished firmwareUploadFinished();
    void sendConfigurationRequest();
    void pollStatus();

    QIcon background;
    AnimatedIconWidget* instructionPage = nullptr;
    AnimatedIconWidget* connectingPage = nullptr;
    ConfigurationWidget* editor = nullptr;
    AnimatedIconWidget* applyingPage = nullptr;
    QPointer<FirmwareUploadDialog> uploadDialog;
    QPointer<FirmwareInstallDialog> installDialog;
    ConfigurationAPI controller_;
    int statusTimer = -1;
    int applyTimer = -1;
    int leaveTimer = -1;
    ConfigurationMap configuration_;
    // The admitted device's firmware revision, for the rules that depend on it.
    QString firmwareRevision;
    // The admitted device's identity, for the configuration file.
    QString deviceModel;
    QString deviceSerialNumber;
    // True while a device's firmware is being judged, possibly with a box open.
    bool admitting = false;
};
