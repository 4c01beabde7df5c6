#include "MainWindow.h"

#include "AppLog.h"

#include <session/ConnectionState.h>
#include <model/ConfigurationPayload.h>
#include <model/ConfigurationRules.h>
#include <model/FirmwareAdmission.h>
#include <model/OutsideText.h>
#include <model/StatusTexts.h>
#include <model/WritePlan.h>
#include <editor/ConfigurationWidget.h>
#include <kesp/ToolVersion.h>
#include <widgets/AnimatedIconWidget.h>
#include <widgets/FirmwareInstallDialog.h>
#include <widgets/FirmwareUploadDialog.h>
#include <widgets/QtCompat.h>
#include <widgets/RolloutPanel.h>

#include <QCloseEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimerEvent>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// A write the device answers within this time never shows the applying page, so a
// quick apply does not flicker.
constexpr int applyPageDelay = 800;
constexpr int installSeconds = 125;
const QLatin1String connectedState(ConnectionState::connected);
const QLatin1String connectingState(ConnectionState::connecting);
const QLatin1String idleState(ConnectionState::idle);

} // namespace

MainWindow::MainWindow(quint16 discoveryPort, const AnswerDeadlines& deadlines, QWidget* parent)
    : QStackedWidget(parent)
    , controller_(nullptr, {}, discoveryPort, deadlines)
    , session_(controller_)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(tr("KESP Rovured Konfigurationstool v%1").arg(QLatin1String(kesp::toolVersion)));
    setFixedSize(800, 600);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    background.addFile(QStringLiteral(":Images/Background.png"));

    instructionPage = new AnimatedIconWidget(QStringLiteral(":Images/Instructions"), 1000, this);
    instructionPage->setObjectName(QStringLiteral("instructionPage"));
    connectingPage = new AnimatedIconWidget(QStringLiteral(":Images/Connecting"), 100, this);
    connectingPage->setObjectName(QStringLiteral("connectingPage"));
    editor = new ConfigurationWidget(this);
    applyingPage = new AnimatedIconWidget(QStringLiteral(":Images/Applying"), 100, this);
    applyingPage->setObjectName(QStringLiteral("applyingPage"));
    addWidget(instructionPage);
    addWidget(connectingPage);
    addWidget(editor);
    addWidget(applyingPage);
    setCurrentIndex(InstructionPage);
    rolloutPanel = new RolloutPanel(instructionPage);
    connect(rolloutPanel, &RolloutPanel::startRequested, this, &MainWindow::onRolloutRequested);
    connect(rolloutPanel, &RolloutPanel::stopRequested, this, &MainWindow::stopRollout);
    showRolloutProgress();

    session_.setConfirmUnofficial([this](const DeviceIdentity& device) { return confirmUnofficial(device); });
    connect(&session_, &RouterSession::heard, this, [](const DeviceIdentity& device) {
        qCInfo(kespApp) << "device" << device.serialNumber << "with firmware" << device.firmwareRevision;
    });
    connect(&session_, &RouterSession::refused, this, &MainWindow::onRefused);
    connect(&session_, &RouterSession::admitted, this, &MainWindow::onAdmitted);
    connect(&controller_, &ConfigurationAPI::stateChanged, this, &MainWindow::onStateChanged_);
    connect(&session_, &RouterSession::configurationRead, this, &MainWindow::onConfigurationRead);
    connect(&session_, &RouterSession::statusRead, this, &MainWindow::onStatusRead);
    connect(&session_, &RouterSession::written, this, &MainWindow::onWritten);
    connect(&session_, &RouterSession::answerMissing, this, &MainWindow::onAnswerMissing);
    connect(&session_, &RouterSession::connectionFailed, this, &MainWindow::onConnectionFailed);
    connect(editor, &ConfigurationWidget::applyButtonPressed, this, &MainWindow::onApplyButtonPressed);
    connect(editor, &ConfigurationWidget::resetButtonPressed, this, &MainWindow::onResetButtonPressed);
    connect(editor, &ConfigurationWidget::cancelButtonPressed, this, &MainWindow::onCancelButtonPressed);
    connect(editor, &ConfigurationWidget::firmwareUpdateRequested, this, &MainWindow::onFirmwareUpdateRequested);
    connect(editor, &ConfigurationWidget::saveConfigurationRequested, this, &MainWindow::onSaveConfigurationRequested);
    connect(editor, &ConfigurationWidget::loadConfigurationRequested, this, &MainWindow::onLoadConfigurationRequested);
    connect(editor, &ConfigurationWidget::mightHaveChanges, this, &MainWindow::onMightHaveChanges);
    connect(editor, &ConfigurationWidget::rolloutRequested, this, &MainWindow::onRolloutRequested);
    connect(editor, &ConfigurationWidget::alignmentViewShown, this, [this](bool open) {
        setStatusPeriod(open ? RouterSession::alignmentStatusPeriod : RouterSession::statusPeriod);
    });
}

MainWindow::~MainWindow()
{
    // Hiding a window that is still shown moves the focus out of a line edit, whose
    // editingFinished would then reach this window after its members are gone.
    QObject::disconnect(editor, nullptr, this, nullptr);
    // The controller's destructor then gives the close frame (and an LCFG queued by
    // closeEvent) a bounded moment to leave, as the event loop no longer runs.
    if (controller_.state() == connectedState)
        controller_.disconnect();
}

ConfigurationAPI& MainWindow::controller()
{
    return controller_;
}

RouterSession& MainWindow::session()
{
    return session_;
}

void MainWindow::setRetryInterval(std::chrono::milliseconds interval)
{
    session_.setRetryInterval(interval);
}

const ConfigurationMap& MainWindow::configuration() const
{
    return configuration_;
}

// Refusing ends the program on the spot: the device is left as it is, and nothing of
// the window (no close, no LCFG) runs any more.
void MainWindow::onRefused(const DeviceIdentity& device, FirmwareAdmission::Verdict verdict)
{
    if (rollout_) {
        rolloutRefused(device, verdict);
        return;
    }
    if (verdict == FirmwareAdmission::Verdict::TooNew) {
        QMessageBox::critical(this, tr("Konfigurationstool aktualisieren"),
                              tr("Sie benötigen eine aktualisierte Version des Konfigurationstools um das "
                                 "KESP Rovured M in version %1 zu konfigurieren.")
                                  .arg(OutsideText::visible(device.firmwareRevision)));
        qCInfo(kespApp) << "firmware too new for this tool";
    } else {
        qCInfo(kespApp) << "unofficial firmware refused by the user";
    }
    std::exit(-1);
}

bool MainWindow::confirmUnofficial(const DeviceIdentity&)
{
    const auto answer = QMessageBox::question(
        this, tr("Inoffizielle Version"),
        tr("Das KESP Rovured M läuft mit einer nicht offiziell unterstützen Version, dies kann zu "
           "unvorhergesehenen Problemen führen. Möchten Sie trotzdem forfahren?"),
        QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void MainWindow::onAdmitted(const DeviceIdentity& device)
{
    editor->setDeviceInfo(device.model, device.serialNumber, device.firmwareRevision);
}

void MainWindow::onStateChanged_(const QString& state)
{
    if (state == connectedState) {
        // The router is back: the message that told of an earlier failure goes, since it
        // no longer holds.
        if (problemBox && problemBoxTellsFailure)
            problemBox->close();
        awaitingConfiguration = true;
        rolloutConnected();
        session_.readConfiguration();
        pollStatus();
        if (statusTimer == -1)
            statusTimer = startTimer(int(statusPeriod_.count()), Qt::CoarseTimer);
        return;
    }
    if (state == connectingState) {
        setCurrentIndex(ConnectingPage);
        return;
    }
    // Whatever the window was waiting for ended with the link: a late apply timer must
    // not show the applying page over the instructions.
    stopLinkTimers();
    rolloutLinkEnded();
    setCurrentIndex(InstructionPage);
    if (state == idleState)
        controller_.discover();
}

void MainWindow::onConfigurationRead(int status, const QString& payload)
{
    {
        if (status != 0) {
            // Without its configuration the editor has nothing to show; the router is
            // left as the cancel button leaves it and the user told why.
            qCWarning(kespApp) << "configuration read refused with status" << status;
            session_.leave();
            tellProblem(tr("Konfiguration nicht lesbar"),
                        tr("Das Gerät hat das Lesen seiner Konfiguration abgelehnt (Status %1). Die Konfiguration "
                           "wurde beendet.\n\nStarten Sie das Gerät neu und drücken Sie danach erneut seine "
                           "Konfigurationstaste. Tritt der Fehler wieder auf, wenden Sie sich an den Support und "
                           "nennen Sie den Status.")
                            .arg(status));
            return;
        }
        // Only the keys the program knows are kept: a router gone wrong may send up to
        // 32 MB of others, which nothing here would read.
        configuration_ = ConfigurationPayload::parse(payload, ConfigurationRules::isKey);
        awaitingConfiguration = false;
        editor->loadConfiguration(configuration_);
        setCurrentIndex(EditorPage);
        rolloutConfigurationRead(payload);
    }
}

void MainWindow::onStatusRead(int status, const QString& payload)
{
    if (status != 0)
        return;
    editor->updateStatus(ConfigurationPayload::parse(payload, StatusTexts::isStatusKey));
    rolloutStatusRead(payload);
}

// A refused write is re-read all the same, so the editor shows what the device holds.
void MainWindow::onWritten()
{
    if (applyTimer != -1) {
        killTimer(applyTimer);
        applyTimer = -1;
    }
    session_.readConfiguration();
    setCurrentIndex(EditorPage);
}

void MainWindow::onApplyButtonPressed()
{
    bool configIsValid = false;
    const ConfigurationMap edited = editor->collectConfiguration(configuration_, configIsValid);
    if (!configIsValid)
        return;
    // The form's validity covers its fields; the model's rules cover the pairs, so a
    // value the router must not get (a line break, a derived key out of step) never
    // leaves even if a field let it through. Values are secrets, so only the rule shows.
    const WritePlan plan = WritePlan::prepare(configuration_, ConfigurationPayload::changes(configuration_, edited),
                                              session_.device().firmwareRevision);
    if (!plan.isSound()) {
        qCWarning(kespApp) << "not applying a change that breaks a rule:" << plan.ruleBreak().key();
        return;
    }
    if (plan.isEmpty())
        return;
    if (rollout_ && rolloutStep_ == RolloutStep::Ready) {
        rolloutWrite_ = plan;
        rolloutStep_ = RolloutStep::ReadingBack;
    }
    if (applyTimer == -1)
        applyTimer = startTimer(applyPageDelay, Qt::CoarseTimer);
    session_.write(plan.payload());
}

void MainWindow::onCancelButtonPressed()
{
    session_.leave(leavePause);
}

void MainWindow::onResetButtonPressed()
{
    session_.readConfiguration();
}

void MainWindow::onMightHaveChanges()
{
    bool configIsValid = false;
    const ConfigurationMap edited = editor->collectConfiguration(configuration_, configIsValid);
    if (!configIsValid) {
        editor->setHasChanges(true, false);
        return;
    }
    const bool changed = !ConfigurationPayload::changedPairs(configuration_, edited).isEmpty();
    editor->setHasChanges(changed, true);
}

void MainWindow::onFirmwareUpdateRequested()
{
    controller_.updateFirmware(firmwareUploadStarted(), firmwareUploadFinished());
}

void MainWindow::uploadFirmware(const QString& fileName)
{
    controller_.uploadFirmware(fileName, firmwareUploadStarted(), firmwareUploadFinished());
}

ConfigurationAPI::Started MainWindow::firmwareUploadStarted()
{
    return [this] {
        uploadFailureTold = false;
        if (!uploadDialog) {
            uploadDialog = new FirmwareUploadDialog(this);
            connect(&controller_, &ConfigurationAPI::firmwareUploadProgress, uploadDialog,
                    &FirmwareUploadDialog::setProgress);
        }
        uploadDialog->setWindowModality(Qt::WindowModal);
        uploadDialog->open();
    };
}

// Also called with false when the connection ends before the device answered, so the
// upload dialog, which the user cannot close, never stays behind.
ConfigurationAPI::Finished MainWindow::firmwareUploadFinished()
{
    return [this](bool ok) {
        if (uploadDialog)
            uploadDialog->done(0);
        if (ok) {
            if (!installDialog)
                installDialog = new FirmwareInstallDialog(installSeconds, this);
            installDialog->setWindowModality(Qt::WindowModal);
            installDialog->open();
            return;
        }
        // A message already told more (the router did not report the result), or one
        // is up: the bare failure would only stack on it.
        if (std::exchange(uploadFailureTold, false) || problemShown())
            return;
        // An image refused before sending says what is wrong with it.
        QString text = tr("Die Firmware konnte nicht aktualisiert werden.");
        const QString refusal = controller_.firmwareRefusalText();
        if (!refusal.isEmpty())
            text += QLatin1String("\n\n") + refusal + QLatin1Char('\n') + tr("Es wurde nichts an das Gerät gesendet.");
        const QScopedValueRollback<bool> shown(blockingBoxShown, true);
        QMessageBox::critical(this, tr("Firmware aktualisieren"), text);
    };
}

void MainWindow::pollStatus()
{
    if (controller_.state() == connectedState) {
        session_.readStatus();
        return;
    }
    // The first tick after the connection ended stops the polling.
    if (statusTimer != -1) {
        killTimer(statusTimer);
        statusTimer = -1;
    }
}

void MainWindow::setStatusPeriod(std::chrono::milliseconds period)
{
    statusPeriod_ = std::max(period, RouterSession::fastestStatusPeriod);
    if (statusTimer == -1)
        return;
    killTimer(statusTimer);
    statusTimer = startTimer(int(statusPeriod_.count()), Qt::CoarseTimer);
}

void MainWindow::stopLinkTimers()
{
    for (int* timer : {&statusTimer, &applyTimer}) {
        if (*timer != -1)
            killTimer(*timer);
        *timer = -1;
    }
}

void MainWindow::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    if (id == statusTimer) {
        pollStatus();
        return;
    }
    if (id == applyTimer) {
        killTimer(applyTimer);
        applyTimer = -1;
        setCurrentIndex(ApplyingPage);
        return;
    }
    QStackedWidget::timerEvent(event);
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, QtCompat::pixmap(background, *this, size()));
    }
    QStackedWidget::paintEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Only while connected. The device leaves its configuration mode; what is left of
    // the close is sent when the window is destroyed.
    session_.leave();
    event->accept();
}
