#pragma once

#include "controller/ConfigurationAPI.h"
#include "labels/RouterLabel.h"
#include "model/ConfigurationFile.h"
#include "session/Rollout.h"
#include "session/RolloutRun.h"
#include "session/Recorder.h"
#include "session/RouterWorkflow.h"
#include "widgets/RolloutDialog.h"
#include "widgets/WindowLanguage.h"

#include <QDateTime>
#include <QIcon>
#include <QPointer>
#include <QStackedWidget>

#include <chrono>
#include <memory>
#include <optional>

class AnimatedIconWidget;
class ConfigurationWidget;
class QLabel;
class QMessageBox;
class RolloutPanel;

// The assistant's one window: a stack of four pages that follows the router workflow.
// Page 0 asks the user to press the device's configuration button, page 1 plays while
// connecting, page 2 is the editor, page 3 plays while a write takes long.
//
// The workflow admits the first router heard, reads its configuration and its status,
// writes what the user applied and reads it back, uploads firmware and ends the
// configuration; the window shows what it reports and asks what it needs to know.
//
// What goes wrong on the way is told in one message box at a time: a router that does
// not answer in time, a refused configuration read, a connection that fails (told
// once per router and cause, then retried at a calm pace while the router announces),
// a value the router did not take.
//
// A roll-out (RolloutRun) configures router after router; its progress and each
// router's result show on the instruction page instead of in message boxes.
class MainWindow : public QStackedWidget
{
    Q_OBJECT

public:
    enum Page { InstructionPage = 0, ConnectingPage = 1, EditorPage = 2, ApplyingPage = 3 };

    // Devices announce themselves to discoveryPort; the program uses the device port,
    // a second window on the same machine (or a test) another one. Tests also shorten
    // the answer deadlines.
    explicit MainWindow(quint16 discoveryPort = RouterWorkflow::devicePort(), const AnswerDeadlines& deadlines = {},
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    RouterWorkflow& workflow() { return workflow_; }
    // How long a router whose connection failed is not tried again (10 s); tests
    // shorten it.
    void setRetryInterval(std::chrono::milliseconds interval);
    // The configuration as the device last reported it.
    const ConfigurationMap& configuration() const { return workflow_.configuration(); }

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

    // Writes the hand-over labels of the router at hand, or of the routers the roll-out
    // that ended last configured, as "Etiketten..." does once the user has chosen the
    // layout and the file, and opens them in the system's viewer; false after telling
    // the user why not. layout as kesp-cli labels names it, offset in millimetres.
    bool writeRouterLabels(const QString& fileName, const QString& layout, QPointF offset);

    // The record the window writes to; nullptr while nothing is recorded.
    Recorder* recorder() const { return recorder_.get(); }
    // Shows an event's values in the form as if typed, as "Wiederherstellen" in the
    // history does; "Anwenden" writes them, recorded as a restore of that event.
    void restoreEvent(qint64 event, const ConfigurationMap& values);
    bool writeRolloutLabels(const QString& fileName, const QString& layout, QPointF offset);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Ending the configuration is never answered; this gives it time to reach the router
    // before the close.
    static constexpr std::chrono::milliseconds leavePause{1000};

    void onRefused(const DeviceIdentity& device, FirmwareAdmission::Verdict verdict);
    bool confirmUnofficial(const DeviceIdentity& device);
    void onAdmitted(const DeviceIdentity& device);
    void onStateChanged(RouterWorkflow::State state);
    void onConfigurationRead(const ConfigurationMap& configuration);
    void onApplied(const ApplyResult& result);
    void onApplyButtonPressed();
    void onCancelButtonPressed();
    void onMightHaveChanges();
    // Whether the configuration may end although edits have not been applied: asks the
    // user, "Nein" keeps them. True without such edits.
    bool mayDropEdits();
    // After "Abbrechen": the instruction page says the configuration ended, for a few
    // seconds, before the window listens for the next router.
    void showConfigurationEnded();
    void stopApplyTimer();
    // Shows values as if the user had typed them over the router's.
    void showAsTyped(const ConfigurationMap& values);

    // What went wrong (MainWindowProblems.cpp).
    void onProblem(const LinkProblem& problem, bool repeated);
    void onUploadFailed(const QString& refusal);
    void tellNotTaken(const QStringList& keys);
    // Shows the message unless one is already up: boxes never stack.
    void tellProblem(const QString& title, const QString& text, bool connectionFailure = false);
    bool problemShown() const;

    // Configuration files (MainWindowConfigurationFile.cpp).
    void onSaveConfigurationRequested();
    void onLoadConfigurationRequested();

    // The record of routers (MainWindowRecord.cpp): opened from the user's setting.
    void openRecord();
    void onRecordSettingsRequested();
    void onLanguageChosen(WindowLanguage::Language language);
    void onHistoryRequested();
    void onCertificateChanged(const CertificateChange& change);
    void onRecordFailed(const RecordProblem& problem);

    // Hand-over labels (MainWindowLabels.cpp): asks for the layout and the file, then as
    // below.
    void onRouterLabelsRequested();
    void onRolloutLabelsRequested();
    bool askAndWriteLabels(const std::optional<QVector<RouterLabel>>& labels, const QString& suggestedName);
    // The labels of the roll-out that ended last; nothing after telling the user why.
    std::optional<QVector<RouterLabel>> rolloutLabels();
    bool writeLabels(const QVector<RouterLabel>& labels, const QString& fileName, const QString& layout,
                     QPointF offset);

    // The roll-out (MainWindowRollout.cpp).
    void onRolloutRequested();
    void onRolloutFinished(const RolloutOutcome& outcome);
    void onRolloutReportFailed(const RolloutReport::Refusal& refusal);
    void showRolloutProgress();
    // "2 konfiguriert, 1 fehlgeschlagen"; the team's on a shared record (empty otherwise).
    QString rolloutCounts() const;
    QString teamCounts() const;

    QIcon background;
    AnimatedIconWidget* instructionPage = nullptr;
    AnimatedIconWidget* connectingPage = nullptr;
    ConfigurationWidget* editor = nullptr;
    AnimatedIconWidget* applyingPage = nullptr;
    // The record of routers; nullptr while nothing is recorded (recordProblem_ says why
    // when that was not the user's choice). Declared before the workflow that uses it.
    std::unique_ptr<Recorder> recorder_;
    RecordProblem recordProblem_;
    RouterWorkflow workflow_;
    ConfigurationAPI firmware_;
    // The event whose values the form shows for a restore; 0 for none.
    qint64 pendingRestore_ = 0;
    int applyTimer = -1;
    QLabel* endedNotice = nullptr;
    // The configuration is being ended by "Abbrechen".
    bool endedByCancel = false;

    // The one problem message that may be up, and whether it tells of a failed
    // connection (a retry that succeeds closes it).
    QPointer<QMessageBox> problemBox;
    bool problemBoxTellsFailure = false;
    // The running upload's failure has been told already (its result never came).
    bool uploadFailureTold = false;
    // True while a blocking message box of the window is up.
    bool blockingBoxShown = false;

    RolloutPanel* rolloutPanel = nullptr;
    std::unique_ptr<Rollout> rollout_;
    std::unique_ptr<RolloutRun> rolloutRun_;
    QString rolloutName_;
    // What the running roll-out was started with, and the one that ended last.
    RolloutDialog::Settings rolloutSettings_;
    QDateTime rolloutStarted_;
    std::optional<RolloutDialog::Settings> endedRollout_;
    // The last router's result.
    QString rolloutLast_;
};
