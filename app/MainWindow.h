#pragma once

#include "controller/ConfigurationAPI.h"
#include "session/RouterSession.h"
#include "model/ConfigurationFile.h"
#include "model/ConfigurationMap.h"
#include "model/WritePlan.h"
#include "session/Rollout.h"
#include "widgets/RolloutDialog.h"

#include <QIcon>
#include <QPointer>
#include <QStackedWidget>

#include <chrono>
#include <memory>
#include <optional>

class AnimatedIconWidget;
class ConfigurationWidget;
class FirmwareInstallDialog;
class FirmwareUploadDialog;
class QMessageBox;
class RolloutPanel;

// The assistant's one window: a stack of four pages that follows the controller's
// state. Page 0 asks the user to press the device's configuration button, page 1 plays
// while connecting, page 2 is the editor, page 3 plays while a write takes long.
//
// The window admits the first device it hears by its firmware version, reads its
// configuration, polls its status every 2 s, writes back the changed pairs, ends the
// configuration on request and uploads firmware.
//
// What goes wrong on the way is told in one message box at a time: a router that does
// not answer in time, a refused configuration read, a connection that fails (told
// once per router and cause, then retried at a calm pace while the router announces).
//
// A roll-out configures router after router: each that connects gets the profile's
// values and its own row, shown in the form as if typed and written by "Anwenden" (or
// at once), read back, recorded and left; its progress and each router's result show
// on the instruction page instead of in message boxes.
class MainWindow : public QStackedWidget
{
    Q_OBJECT

public:
    enum Page { InstructionPage = 0, ConnectingPage = 1, EditorPage = 2, ApplyingPage = 3 };

    // Devices announce themselves to discoveryPort; the program uses the device port,
    // a second window on the same machine (or a test) another one. Tests also shorten
    // the answer deadlines.
    explicit MainWindow(quint16 discoveryPort = kesp::connect::devicePort, const AnswerDeadlines& deadlines = {},
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    ConfigurationAPI& controller();
    RouterSession& session();
    // How long a router whose connection failed is not tried again (10 s); tests
    // shorten it.
    void setRetryInterval(std::chrono::milliseconds interval);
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

    // Starts a roll-out as the dialog's "Starten" does; false after telling the user
    // why its files were refused. Stopped as "Serienkonfiguration beenden" does.
    bool startRollout(const RolloutDialog::Settings& settings);
    void stopRollout();
    bool rolloutRunning() const { return rollout_ != nullptr; }

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onRefused(const DeviceIdentity& device, FirmwareAdmission::Verdict verdict);
    void onAdmitted(const DeviceIdentity& device);
    void onStateChanged_(const QString& state);
    void onConfigurationRead(int status, const QString& payload);
    void onStatusRead(int status, const QString& payload);
    void onWritten();
    void onAnswerMissing(std::uint32_t request);
    void onConnectionFailed(RouterLink::LinkProblem problem, bool repeated);
    void onApplyButtonPressed();
    void onCancelButtonPressed();
    void onResetButtonPressed();
    void onMightHaveChanges();
    void onFirmwareUpdateRequested();
    void onSaveConfigurationRequested();
    void onLoadConfigurationRequested();
    void onRolloutRequested();

private:
    // LCFG is never answered; this gives it time to reach the router before the close.
    static constexpr std::chrono::milliseconds leavePause{1000};

    QString refusalText(const ConfigurationFile::Refusal& refusal) const;
    bool confirmUnofficial(const DeviceIdentity& device);
    ConfigurationAPI::Started firmwareUploadStarted();
    ConfigurationAPI::Finished firmwareUploadFinished();
    void pollStatus();
    // Reads the status this often from now on (RouterSession::statusPeriod, or faster
    // while the alignment view is open).
    void setStatusPeriod(std::chrono::milliseconds period);
    void stopLinkTimers();
    // Shows the message unless one is already up: boxes never stack.
    void tellProblem(const QString& title, const QString& text, bool connectionFailure = false);
    bool problemShown() const;

    // The roll-out's part in the window's answers (MainWindowRollout.cpp).
    bool rolloutWanted(const DeviceIdentity& device);
    void rolloutConnected();
    void rolloutConfigurationRead(const QString& payload);
    void rolloutStatusRead(const QString& payload);
    void rolloutLinkEnded();
    void rolloutRefused(const DeviceIdentity& device, FirmwareAdmission::Verdict verdict);
    // Records the router's row, says how it went on the instruction page and ends its
    // configuration.
    void rolloutFinish(RolloutReport::Row row, bool settled, const QString& told);
    void showRolloutProgress();

    QIcon background;
    AnimatedIconWidget* instructionPage = nullptr;
    AnimatedIconWidget* connectingPage = nullptr;
    ConfigurationWidget* editor = nullptr;
    AnimatedIconWidget* applyingPage = nullptr;
    QPointer<FirmwareUploadDialog> uploadDialog;
    QPointer<FirmwareInstallDialog> installDialog;
    ConfigurationAPI controller_;
    RouterSession session_;
    int statusTimer = -1;
    std::chrono::milliseconds statusPeriod_ = RouterSession::statusPeriod;
    int applyTimer = -1;
    ConfigurationMap configuration_;
    // From the connection until its configuration has arrived: what the user waits for.
    bool awaitingConfiguration = false;

    // The one problem message that may be up, and whether it tells of a failed
    // connection (a retry that succeeds closes it).
    QPointer<QMessageBox> problemBox;
    bool problemBoxTellsFailure = false;
    // The running upload's failure has been told already (its result never came).
    bool uploadFailureTold = false;
    // True while a blocking message box of the window is up.
    bool blockingBoxShown = false;

    // Where the router being rolled out stands.
    enum class RolloutStep { Listening, Reading, Ready, ReadingBack, ReadingStatus };
    RolloutPanel* rolloutPanel = nullptr;
    std::unique_ptr<Rollout> rollout_;
    bool rolloutAutoApply_ = false;
    QString rolloutName_;
    RolloutStep rolloutStep_ = RolloutStep::Listening;
    std::optional<WritePlan> rolloutWrite_;
    RolloutReport::Row rolloutRow_;
    // The last router's result, and a problem told for the router being rolled out.
    QString rolloutLast_;
    QString rolloutProblem_;
};
