#include "MainWindow.h"

#include "AppLog.h"

#include <connect/Protocol.h>
#include <controller/ConnectionState.h>
#include <model/ConfigurationPayload.h>
#include <model/ConfigurationRules.h>
#include <model/FirmwareAdmission.h>
#include <model/OutsideText.h>
#include <model/StatusTexts.h>
#include <editor/ConfigurationWidget.h>
#include <kesp/ToolVersion.h>
#include <widgets/AnimatedIconWidget.h>
#include <widgets/FirmwareInstallDialog.h>
#include <widgets/FirmwareUploadDialog.h>
#include <widgets/QtCompat.h>

#include <QCloseEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimerEvent>

#include <cstdlib>
#include <utility>

namespace primitive = kesp::connect::primitive;
namespace correlation = kesp::connect::correlation;

namespace {

constexpr int statusInterval = 2000;
// A write the device answers within this time never shows the applying page, so a
// quick apply does not flicker.
constexpr int applyPageDelay = 800;
// LCFG is never answered; this gives it time to reach the device before the close.
constexpr int leaveDelay = 1000;
constexpr int installSeconds = 125;
// A router that keeps announcing after a failed attempt does so about once a second;
// following each announcement would flicker between the first two pages and hammer
// the router. It is tried again this often instead, which the message names.
constexpr std::chrono::milliseconds defaultRetryInterval{10000};

const QLatin1String connectedState(ConnectionState::connected);
const QLatin1String connectingState(ConnectionState::connecting);
const QLatin1String idleState(ConnectionState::idle);

} // namespace

MainWindow::MainWindow(quint16 discoveryPort, const AnswerDeadlines& deadlines, QWidget* parent)
    : QStackedWidget(parent)
    , controller_(nullptr, {}, discoveryPort, deadlines)
    , retryInterval(defaultRetryInterval)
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

    connect(&controller_, &ConfigurationAPI::configurableDeviceDetected, this,
            &MainWindow::onConfigurableDeviceDetected_);
    connect(&controller_, &ConfigurationAPI::stateChanged, this, &MainWindow::onStateChanged_);
    connect(&controller_, &ConfigurationAPI::responseReceived, this, &MainWindow::onResponseReceived_);
    connect(&controller_, &ConfigurationAPI::linkProblem, this, &MainWindow::onLinkProblem_);
    connect(editor, &ConfigurationWidget::applyButtonPressed, this, &MainWindow::onApplyButtonPressed);
    connect(editor, &ConfigurationWidget::resetButtonPressed, this, &MainWindow::onResetButtonPressed);
    connect(editor, &ConfigurationWidget::cancelButtonPressed, this, &MainWindow::onCancelButtonPressed);
    connect(editor, &ConfigurationWidget::firmwareUpdateRequested, this, &MainWindow::onFirmwareUpdateRequested);
    connect(editor, &ConfigurationWidget::saveConfigurationRequested, this, &MainWindow::onSaveConfigurationRequested);
    connect(editor, &ConfigurationWidget::loadConfigurationRequested, this, &MainWindow::onLoadConfigurationRequested);
    connect(editor, &ConfigurationWidget::mightHaveChanges, this, &MainWindow::onMightHaveChanges);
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

void MainWindow::setRetryInterval(std::chrono::milliseconds interval)
{
    retryInterval = interval;
}

const ConfigurationMap& MainWindow::configuration() const
{
    return configuration_;
}

void MainWindow::onConfigurableDeviceDetected_(const kesp::connect::ConfigurableDevice& device)
{
    // Discovery goes on while a question box waits for the user, and the device keeps
    // announcing itself: those reports must not stack further boxes. The first device
    // reported is the one configured.
    if (admitting)
        return;
    const QScopedValueRollback<bool> admission(admitting, true);

    const QString uri = QString::fromStdString(device.uri());
    const QString revision = QString::fromStdString(device.firmwareRevision());
    const bool retry = uri == failedUri && revision == failedRevision;
    if (retry && !retryPause.hasExpired()) {
        qCDebug(kespApp) << "not trying" << uri << "again yet";
        return;
    }
    const FirmwareAdmission::Verdict verdict = FirmwareAdmission::judge(revision);
    qCInfo(kespApp) << "device" << QString::fromStdString(device.serialNumber()) << "with firmware" << revision;

    // Refusing ends the program on the spot: the device is left as it is, and nothing
    // of the window (no close, no LCFG) runs any more. A firmware too new is refused
    // without asking first whether its revision is official: the answer changes nothing.
    if (verdict == FirmwareAdmission::Verdict::TooNew) {
        QMessageBox::critical(this, tr("Konfigurationstool aktualisieren"),
                              tr("Sie benötigen eine aktualisierte Version des Konfigurationstools um das "
                                 "KESP Rovured M in version %1 zu konfigurieren.")
                                  .arg(OutsideText::visible(revision)));
        qCInfo(kespApp) << "firmware too new for this tool";
        std::exit(-1);
    }
    // A retry of a router admitted before does not ask again.
    if (verdict == FirmwareAdmission::Verdict::Unofficial && !retry) {
        const auto answer = QMessageBox::question(
            this, tr("Inoffizielle Version"),
            tr("Das KESP Rovured M läuft mit einer nicht offiziell unterstützen Version, dies kann zu "
               "unvorhergesehenen Problemen führen. Möchten Sie trotzdem forfahren?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::No) {
            qCInfo(kespApp) << "unofficial firmware refused by the user";
            std::exit(-1);
        }
    }
    firmwareRevision = revision;
    deviceModel = QString::fromStdString(device.model());
    deviceSerialNumber = QString::fromStdString(device.serialNumber());

    editor->setDeviceInfo(QString::fromStdString(device.model()), QString::fromStdString(device.serialNumber()),
                          revision);
    attemptUri = uri;
    attemptRevision = revision;
    controller_.connect(uri);
}

void MainWindow::onStateChanged_(const QString& state)
{
    if (state == connectedState) {
        // The router is back: what failed before is forgotten, and the message that told
        // of it goes, since it no longer holds.
        failedUri.clear();
        toldFailure = -1;
        if (problemBox && problemBoxTellsFailure)
            problemBox->close();
        awaitingConfiguration = true;
        sendConfigurationRequest();
        pollStatus();
        if (statusTimer == -1)
            statusTimer = startTimer(statusInterval, Qt::CoarseTimer);
        return;
    }
    if (state == connectingState) {
        setCurrentIndex(ConnectingPage);
        return;
    }
    // Whatever the window was waiting for ended with the link: a late apply timer must
    // not show the applying page over the instructions.
    stopLinkTimers();
    setCurrentIndex(InstructionPage);
    if (state == idleState)
        controller_.discover();
}

void MainWindow::onResponseReceived_(int primitive, int correlationNumber, int status, const QString& payload)
{
    const auto answer = static_cast<std::uint32_t>(primitive);
    const auto number = static_cast<std::uint32_t>(correlationNumber);
    if (answer == primitive::SGRS && number == correlation::SGRQ) {
        if (status != 0) {
            // Without its configuration the editor has nothing to show; the router is
            // left as the cancel button leaves it and the user told why.
            qCWarning(kespApp) << "configuration read refused with status" << status;
            controller_.endConfiguration();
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
        return;
    }
    if (answer == primitive::STRS && number == correlation::STRQ) {
        if (status == 0)
            editor->updateStatus(ConfigurationPayload::parse(payload, StatusTexts::isStatusKey));
        return;
    }
    // A refused write is re-read all the same, so the editor shows what the device holds.
    if (answer == primitive::SSCS && number == correlation::SSCQ) {
        if (applyTimer != -1) {
            killTimer(applyTimer);
            applyTimer = -1;
        }
        sendConfigurationRequest();
        setCurrentIndex(EditorPage);
    }
}

void MainWindow::onLinkProblem_(ConfigurationAPI::LinkProblem problem, int detail)
{
    using LinkProblem = ConfigurationAPI::LinkProblem;
    if (problem == LinkProblem::NoAnswer) {
        const QString ended = tr("Die Konfiguration wurde beendet.");
        const QString again = tr("Prüfen Sie das Kabel zwischen PC und Port 2 des Geräts, warten Sie, bis das Gerät "
                                 "bereit ist, und drücken Sie dann erneut seine Konfigurationstaste.");
        auto request = static_cast<std::uint32_t>(detail);
        // The status read sent with the configuration read has the shorter deadline; a
        // router that answers neither is still one that did not send its configuration.
        if (request == primitive::STRQ && awaitingConfiguration)
            request = primitive::SGRQ;
        if (request == primitive::FURQ) {
            // The image left; whether the router took it is unknown, which matters more
            // than the configuration having ended.
            uploadFailureTold = true;
            tellProblem(tr("Das Gerät antwortet nicht"),
                        tr("Das Gerät antwortet nicht: Es hat das Ergebnis der Firmware-Übertragung nicht gemeldet. "
                           "Ob es die neue Firmware installiert, ist nicht sicher.\n\nTrennen Sie das Gerät nicht "
                           "vom Strom. Warten Sie einige Minuten und drücken Sie dann erneut seine "
                           "Konfigurationstaste: Das Konfigurationstool zeigt die installierte Version."));
            return;
        }
        QString text;
        switch (request) {
        case primitive::SGRQ:
            text = tr("Das Gerät antwortet nicht: Es hat seine Konfiguration nicht rechtzeitig gesendet.");
            break;
        case primitive::STRQ:
            text = tr("Das Gerät antwortet nicht: Es hat seinen Status nicht rechtzeitig gemeldet.");
            break;
        case primitive::SSCQ:
            text = tr("Das Gerät antwortet nicht: Es hat das Speichern der Änderungen nicht rechtzeitig bestätigt.");
            break;
        default:
            text = tr("Das Gerät antwortet nicht.");
            break;
        }
        text += ' ' + ended + "\n\n" + again;
        if (request == primitive::SSCQ)
            text += ' ' + tr("Prüfen Sie danach, ob die Änderungen übernommen wurden.");
        tellProblem(tr("Das Gerät antwortet nicht"), text);
        return;
    }

    // A failed attempt: the router is tried again at a calm pace while it announces,
    // and the same failure of the same router is told once.
    const bool toldBefore = attemptUri == failedUri && toldFailure == int(problem);
    failedUri = attemptUri;
    failedRevision = attemptRevision;
    retryPause.setRemainingTime(retryInterval);
    if (toldBefore)
        return;
    toldFailure = int(problem);

    QString cause;
    switch (problem) {
    case LinkProblem::OutdatedTls:
        cause = tr("Das Gerät verwendet eine veraltete TLS-Verschlüsselung, die das Konfigurationstool aus "
                   "Sicherheitsgründen nicht mehr annimmt.\n\nDie Firmware des Geräts muss aktualisiert werden; "
                   "wenden Sie sich dazu an den Support.");
        break;
    case LinkProblem::ConnectionRefused:
        cause = tr("Das Gerät hat die Verbindung abgelehnt.\n\nDrücken Sie erneut die Konfigurationstaste des "
                   "Geräts. Hilft das nicht, starten Sie das Gerät neu.");
        break;
    case LinkProblem::NotReachable:
        cause = tr("Das Gerät ist nicht erreichbar.\n\nPrüfen Sie das Kabel zwischen PC und Port 2 des Geräts und "
                   "ob eine Firewall auf dem PC die Verbindung sperrt.");
        break;
    case LinkProblem::CertificateRefused:
        cause = tr("Das Zertifikat des Geräts wurde abgelehnt.\n\nWenden Sie sich an den Support.");
        break;
    case LinkProblem::NoAnswer:
    case LinkProblem::ConnectionFailed:
        cause = tr("Die Verbindung wurde unerwartet beendet.\n\nDrücken Sie erneut die Konfigurationstaste des "
                   "Geräts. Hilft das nicht, starten Sie das Gerät neu.");
        break;
    }
    tellProblem(tr("Verbindung fehlgeschlagen"),
                tr("Die Verbindung zum KESP Rovured M ist fehlgeschlagen: %1\n\nSolange sich das Gerät meldet, "
                   "versucht das Konfigurationstool es alle %2 Sekunden erneut.")
                    .arg(cause)
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(retryInterval).count()),
                true);
}

void MainWindow::tellProblem(const QString& title, const QString& text, bool connectionFailure)
{
    if (problemShown()) {
        qCInfo(kespApp) << "not stacking another message:" << title;
        return;
    }
    qCInfo(kespApp) << "telling the user:" << title;
    // Not a blocking box: the link and the window go on underneath, and a retry that
    // succeeds can close it.
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("problemBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    problemBox = box;
    problemBoxTellsFailure = connectionFailure;
    box->open();
}

bool MainWindow::problemShown() const
{
    return blockingBoxShown || (problemBox && problemBox->isVisible());
}

void MainWindow::onApplyButtonPressed()
{
    bool configIsValid = false;
    const ConfigurationMap edited = editor->collectConfiguration(configuration_, configIsValid);
    const QString changes = ConfigurationPayload::changedPairs(configuration_, edited);
    if (!configIsValid || changes.isEmpty())
        return;
    // The form's validity covers its fields; the model's rules cover the pairs, so a
    // value the router must not get (a line break, a derived key out of step) never
    // leaves even if a field let it through. Values are secrets, so only the rule shows.
    const QString broken = ConfigurationRules::checkChange(ConfigurationPayload::changes(configuration_, edited),
                                                           configuration_, firmwareRevision);
    if (!broken.isEmpty()) {
        qCWarning(kespApp) << "not applying a change that breaks a rule:" << broken.section(QLatin1Char(':'), 0, 0);
        return;
    }
    if (applyTimer == -1)
        applyTimer = startTimer(applyPageDelay, Qt::CoarseTimer);
    controller_.sendRequest(primitive::SSCQ, correlation::SSCQ, changes);
}

void MainWindow::onCancelButtonPressed()
{
    controller_.sendRequest(primitive::LCFG, correlation::LCFG, {});
    if (leaveTimer == -1)
        leaveTimer = startTimer(leaveDelay, Qt::CoarseTimer);
}

void MainWindow::onResetButtonPressed()
{
    sendConfigurationRequest();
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
        const FirmwareImage::Problem problem = controller_.firmwareImageProblem();
        if (problem != FirmwareImage::Problem::None)
            text += QLatin1String("\n\n") + FirmwareImage::describe(problem) + QLatin1Char('\n')
                    + tr("Es wurde nichts an das Gerät gesendet.");
        const QScopedValueRollback<bool> shown(blockingBoxShown, true);
        QMessageBox::critical(this, tr("Firmware aktualisieren"), text);
    };
}

void MainWindow::sendConfigurationRequest()
{
    controller_.sendRequest(primitive::SGRQ, correlation::SGRQ, {});
}

void MainWindow::pollStatus()
{
    if (controller_.state() == connectedState) {
        controller_.sendRequest(primitive::STRQ, correlation::STRQ, {});
        return;
    }
    // The first tick after the connection ended stops the polling.
    if (statusTimer != -1) {
        killTimer(statusTimer);
        statusTimer = -1;
    }
}

void MainWindow::stopLinkTimers()
{
    for (int* timer : {&statusTimer, &applyTimer, &leaveTimer}) {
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
    if (id == leaveTimer) {
        killTimer(leaveTimer);
        leaveTimer = -1;
        controller_.disconnect();
        setCurrentIndex(InstructionPage);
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
    // Sent only while connected. The device leaves its configuration mode; the close
    // frame follows when the window is destroyed.
    controller_.sendRequest(primitive::LCFG, correlation::LCFG, {});
    event->accept();
}
