#include "MainWindow.h"

#include "AppLog.h"

#include <editor/ConfigurationWidget.h>
#include <kesp/ToolVersion.h>
#include <model/ConfigurationPayload.h>
#include <model/OutsideText.h>
#include <widgets/AnimatedIconWidget.h>
#include <widgets/QtCompat.h>
#include <widgets/RolloutPanel.h>

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTimerEvent>

#include <cstdlib>

namespace {

// A write the device answers within this time never shows the applying page, so a
// quick apply does not flicker.
constexpr int applyPageDelay = 800;
// How long the instruction page says that a configuration was ended before the window
// takes the next router (which may well be the same one, still announcing itself).
constexpr int endedNoticeTime = 3000;
// Where that shows: over the title of the instruction page's card.
const QRect endedNoticeArea(72, 128, 656, 64);

} // namespace

MainWindow::MainWindow(quint16 discoveryPort, const AnswerDeadlines& deadlines, QWidget* parent)
    : QStackedWidget(parent)
    , workflow_({}, discoveryPort, deadlines)
    , firmware_(workflow_, this)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(tr("KESP Rovured Konfigurationstool v%1").arg(QLatin1String(kesp::toolVersion)));
    setFixedSize(800, 600);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    background.addFile(QStringLiteral(":Images/Background.png"));

    // The pictures of these pages carry words: in the window's language.
    instructionPage = new AnimatedIconWidget(WindowLanguage::pictures() + QLatin1String("Instructions"), 1000, this);
    instructionPage->setObjectName(QStringLiteral("instructionPage"));
    connectingPage = new AnimatedIconWidget(WindowLanguage::pictures() + QLatin1String("Connecting"), 100, this);
    connectingPage->setObjectName(QStringLiteral("connectingPage"));
    editor = new ConfigurationWidget(this);
    applyingPage = new AnimatedIconWidget(WindowLanguage::pictures() + QLatin1String("Applying"), 100, this);
    applyingPage->setObjectName(QStringLiteral("applyingPage"));
    addWidget(instructionPage);
    addWidget(connectingPage);
    addWidget(editor);
    addWidget(applyingPage);
    setCurrentIndex(InstructionPage);
    endedNotice = new QLabel(tr("Konfiguration beendet."), instructionPage);
    endedNotice->setObjectName(QStringLiteral("endedNotice"));
    endedNotice->setAlignment(Qt::AlignCenter);
    endedNotice->setGeometry(endedNoticeArea);
    endedNotice->setStyleSheet(QStringLiteral("QLabel { background: white; color: rgb(15, 29, 46); font-size: 16pt; "
                                              "font-weight: bold; border: 2px solid rgb(29, 187, 247); "
                                              "border-radius: 8px; }"));
    endedNotice->hide();
    rolloutPanel = new RolloutPanel(instructionPage);
    connect(rolloutPanel, &RolloutPanel::startRequested, this, &MainWindow::onRolloutRequested);
    connect(rolloutPanel, &RolloutPanel::stopRequested, this, &MainWindow::stopRollout);
    connect(rolloutPanel, &RolloutPanel::labelsRequested, this, &MainWindow::onRolloutLabelsRequested);
    connect(rolloutPanel, &RolloutPanel::closeRequested, this, [this] {
        endedRollout_.reset();
        showRolloutProgress();
    });
    showRolloutProgress();

    workflow_.setStatusPeriod(RouterWorkflow::statusPeriod);
    workflow_.setConfirmUnofficial([this](const DeviceIdentity& device) { return confirmUnofficial(device); });
    connect(&workflow_, &RouterWorkflow::heard, this, [](const DeviceIdentity& device) {
        qCInfo(lcApp) << "device" << device.serialNumber << "with firmware" << device.firmwareRevision;
    });
    connect(&workflow_, &RouterWorkflow::refused, this, &MainWindow::onRefused);
    connect(&workflow_, &RouterWorkflow::admitted, this, &MainWindow::onAdmitted);
    connect(&workflow_, &RouterWorkflow::stateChanged, this, &MainWindow::onStateChanged);
    connect(&workflow_, &RouterWorkflow::configurationRead, this, &MainWindow::onConfigurationRead);
    connect(&workflow_, &RouterWorkflow::statusRead, editor, &ConfigurationWidget::updateStatus);
    connect(&workflow_, &RouterWorkflow::applied, this, &MainWindow::onApplied);
    connect(&workflow_, &RouterWorkflow::problem, this, &MainWindow::onProblem);
    connect(&workflow_, &RouterWorkflow::certificateChanged, this, &MainWindow::onCertificateChanged);
    connect(&workflow_, &RouterWorkflow::recordFailed, this, &MainWindow::onRecordFailed);
    connect(&firmware_, &ConfigurationAPI::uploadFailed, this, &MainWindow::onUploadFailed);
    connect(editor, &ConfigurationWidget::applyButtonPressed, this, &MainWindow::onApplyButtonPressed);
    connect(editor, &ConfigurationWidget::resetButtonPressed, &workflow_, [this] {
        pendingRestore_ = 0;
        workflow_.readConfiguration();
    });
    connect(editor, &ConfigurationWidget::cancelButtonPressed, this, &MainWindow::onCancelButtonPressed);
    connect(editor, &ConfigurationWidget::firmwareUpdateRequested, &firmware_, &ConfigurationAPI::updateFirmware);
    connect(editor, &ConfigurationWidget::saveConfigurationRequested, this, &MainWindow::onSaveConfigurationRequested);
    connect(editor, &ConfigurationWidget::loadConfigurationRequested, this, &MainWindow::onLoadConfigurationRequested);
    connect(editor, &ConfigurationWidget::mightHaveChanges, this, &MainWindow::onMightHaveChanges);
    connect(editor, &ConfigurationWidget::rolloutRequested, this, &MainWindow::onRolloutRequested);
    connect(editor, &ConfigurationWidget::labelsRequested, this, &MainWindow::onRouterLabelsRequested);
    connect(editor, &ConfigurationWidget::historyRequested, this, &MainWindow::onHistoryRequested);
    connect(editor, &ConfigurationWidget::recordSettingsRequested, this, &MainWindow::onRecordSettingsRequested);
    connect(editor, &ConfigurationWidget::languageChosen, this, &MainWindow::onLanguageChosen);
    openRecord();
    connect(editor, &ConfigurationWidget::alignmentViewShown, this, [this](bool open) {
        workflow_.setStatusPeriod(open ? RouterWorkflow::alignmentStatusPeriod : RouterWorkflow::statusPeriod);
    });
}

MainWindow::~MainWindow()
{
    // Hiding a window that is still shown moves the focus out of a line edit, whose
    // editingFinished would then reach this window after its members are gone.
    QObject::disconnect(editor, nullptr, this, nullptr);
    // The roll-out stops taking routers before the workflow it runs on goes.
    rolloutRun_.reset();
}

void MainWindow::setRetryInterval(std::chrono::milliseconds interval)
{
    workflow_.setRetryInterval(interval);
}

// Refusing ends the program on the spot: the device is left as it is, and nothing of
// the window (no close, no end of the configuration) runs any more.
void MainWindow::onRefused(const DeviceIdentity& device, FirmwareAdmission::Verdict verdict)
{
    // A roll-out records the router and goes on.
    if (rollout_)
        return;
    if (verdict == FirmwareAdmission::Verdict::TooNew) {
        QMessageBox::critical(this, tr("Konfigurationstool aktualisieren"),
                              tr("Sie benötigen eine aktualisierte Version des Konfigurationstools um das "
                                 "KESP Rovured M in version %1 zu konfigurieren.")
                                  .arg(OutsideText::visible(device.firmwareRevision)));
        qCInfo(lcApp) << "firmware too new for this tool";
    } else {
        qCInfo(lcApp) << "unofficial firmware refused by the user";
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
    pendingRestore_ = 0;
    editor->setDeviceInfo(device.model, device.serialNumber, device.firmwareRevision);
}

void MainWindow::onStateChanged(RouterWorkflow::State state)
{
    using State = RouterWorkflow::State;
    switch (state) {
    case State::Connecting:
        setCurrentIndex(ConnectingPage);
        break;
    case State::Reading:
        // The router is back: the message that told of an earlier failure goes, since it
        // no longer holds.
        if (problemBox && problemBoxTellsFailure)
            problemBox->close();
        break;
    case State::Ready:
        stopApplyTimer();
        break;
    case State::Idle:
        // Whatever the window was waiting for ended with the link: a late apply timer
        // must not show the applying page over the instructions.
        stopApplyTimer();
        setCurrentIndex(InstructionPage);
        if (std::exchange(endedByCancel, false) && !rollout_) {
            showConfigurationEnded();
            break;
        }
        workflow_.listen();
        break;
    case State::Listening:
        stopApplyTimer();
        setCurrentIndex(InstructionPage);
        break;
    case State::Writing:
    case State::Uploading:
    case State::Leaving:
        break;
    }
}

void MainWindow::onConfigurationRead(const ConfigurationMap& configuration)
{
    editor->loadConfiguration(configuration);
    setCurrentIndex(EditorPage);
}

void MainWindow::onApplied(const ApplyResult& result)
{
    // The form shows what the router holds now; a value it did not take is told, once.
    if (!result.notTaken.isEmpty()) {
        editor->showOutcome({});
        if (!rollout_)
            tellNotTaken(result.notTaken);
        return;
    }
    const int values = result.plan.settingCount();
    editor->showOutcome(values == 1 ? tr("Änderungen übernommen: 1 Wert.")
                                    : tr("Änderungen übernommen: %1 Werte.").arg(values));
}

void MainWindow::onApplyButtonPressed()
{
    bool configIsValid = false;
    editor->collectConfiguration(workflow_.configuration(), configIsValid);
    // The form's validity covers its fields; the plan's rules cover the pairs, so a
    // value the router must not get (a line break, a derived key out of step) never
    // leaves even if a field let it through. Values are secrets, so only the rule shows.
    const WritePlan& plan = editor->writePlan();
    if (!configIsValid || !plan.isSound()) {
        qCWarning(lcApp) << "not applying a change that breaks a rule:" << plan.ruleBreak().key();
        return;
    }
    // Values taken from the history are written as a restore of that event.
    const RecordEvent::Action action =
        std::exchange(pendingRestore_, 0) != 0 ? RecordEvent::Action::Restore : RecordEvent::Action::Write;
    if (!workflow_.apply(plan, action))
        return;
    editor->showOutcome({});
    if (applyTimer == -1)
        applyTimer = startTimer(applyPageDelay, Qt::CoarseTimer);
}

void MainWindow::onMightHaveChanges()
{
    bool configIsValid = false;
    const ConfigurationMap edited = editor->collectConfiguration(workflow_.configuration(), configIsValid);
    if (!configIsValid) {
        editor->setHasChanges(true, false);
        return;
    }
    const bool changed = !ConfigurationPayload::changedPairs(workflow_.configuration(), edited).isEmpty();
    editor->setHasChanges(changed, true);
}

void MainWindow::showAsTyped(const ConfigurationMap& values)
{
    // The router's configuration stays what the comparison starts from, so "Anwenden"
    // writes the pairs that differ.
    ConfigurationMap shown = workflow_.configuration();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        shown.insert(it.key(), it.value());
    editor->loadConfiguration(shown);
    onMightHaveChanges();
}

void MainWindow::uploadFirmware(const QString& fileName)
{
    firmware_.uploadFirmware(fileName);
}

void MainWindow::stopApplyTimer()
{
    if (applyTimer != -1)
        killTimer(applyTimer);
    applyTimer = -1;
    if (currentIndex() == ApplyingPage && workflow_.connected())
        setCurrentIndex(EditorPage);
}

void MainWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == applyTimer) {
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

void MainWindow::onCancelButtonPressed()
{
    if (!mayDropEdits())
        return;
    endedByCancel = true;
    workflow_.leave(leavePause);
}

bool MainWindow::mayDropEdits()
{
    if (!editor->isVisible() || editor->changedFieldCount() == 0)
        return true;
    QStringList pages = editor->changedPages();
    // Each language quotes in its own marks.
    for (QString& page : pages)
        page = tr("„%1“", "a page's name in a sentence").arg(page);
    const QString where = pages.size() == 1 ? tr("auf der Seite %1").arg(pages.first())
                                            : tr("auf den Seiten %1 und %2")
                                                  .arg(QStringList(pages.mid(0, pages.size() - 1)).join(QStringLiteral(", ")),
                                                       pages.last());
    const int count = editor->changedFieldCount();
    const QString what = count == 1 ? tr("1 geänderter Wert %1 ist noch nicht angewendet.").arg(where)
                                    : tr("%1 geänderte Werte %2 sind noch nicht angewendet.").arg(count).arg(where);
    QMessageBox question(QMessageBox::Question, tr("Änderungen verwerfen?"),
                         what + QLatin1Char(' ')
                             + tr("Wenn die Konfiguration jetzt endet, gehen sie verloren.\n\nÄnderungen verwerfen?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName(QStringLiteral("dropEditsQuestion"));
    question.setDefaultButton(QMessageBox::No);
    const QScopedValueRollback<bool> shown(blockingBoxShown, true);
    return question.exec() == QMessageBox::Yes;
}

void MainWindow::showConfigurationEnded()
{
    qCInfo(lcApp) << "configuration ended; listening again in" << endedNoticeTime << "ms";
    endedNotice->show();
    endedNotice->raise();
    QTimer::singleShot(endedNoticeTime, this, [this] {
        endedNotice->hide();
        workflow_.listen();
    });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!mayDropEdits()) {
        event->ignore();
        return;
    }
    // Only while connected. The device leaves its configuration mode; what is left of
    // the close is sent when the window is destroyed.
    workflow_.leave();
    event->accept();
}

void MainWindow::onLanguageChosen(WindowLanguage::Language language)
{
    WindowLanguage::remember(language);
    qCInfo(lcApp).noquote() << "window language" << WindowLanguage::code(language) << "from the next start";
    // The texts in use stay until the next start; the note is in the language chosen,
    // which is the one its reader wants.
    editor->showOutcome(
        WindowLanguage::translated(language, "MainWindow",
                                   QT_TRANSLATE_NOOP("MainWindow", "%1 gilt ab dem nächsten Start des Konfigurationstools."))
            .arg(WindowLanguage::ownName(language)));
}
