#include "RouterWorkflow.h"

#include "ConnectionState.h"
#include "FirmwareImageFile.h"
#include "FirmwareUpload.h"
#include "RouterLink.h"
#include "SessionLog.h"

#include <connect/Protocol.h>
#include <model/ConfigurationPayload.h>
#include <model/ConfigurationRules.h>
#include <model/StatusTexts.h>

#include "RolloutOutcome.h"

#include <QScopedValueRollback>

namespace primitive = kesp::connect::primitive;
namespace correlation = kesp::connect::correlation;

namespace {

bool sameRouter(const DeviceIdentity& a, const DeviceIdentity& b)
{
    return !a.uri.isEmpty() && a.uri == b.uri && a.firmwareRevision == b.firmwareRevision;
}

} // namespace

quint16 RouterWorkflow::devicePort()
{
    return kesp::connect::devicePort;
}

RouterWorkflow::RouterWorkflow(const QString& serial, quint16 discoveryPort, const AnswerDeadlines& deadlines,
                               QObject* parent)
    : QObject(parent)
    , link_(std::make_unique<RouterLink>(serial, discoveryPort, deadlines))
    , deadlines_(deadlines)
{
    // Qt 5 knows the types of queued arguments and of a QSignalSpy's only by name.
    qRegisterMetaType<DeviceIdentity>();
    qRegisterMetaType<ConfigurationMap>("ConfigurationMap");
    qRegisterMetaType<FirmwareAdmission::Verdict>("FirmwareAdmission::Verdict");
    qRegisterMetaType<RouterWorkflow::State>();
    qRegisterMetaType<LinkProblem>();
    qRegisterMetaType<ApplyResult>();
    qRegisterMetaType<CertificateChange>();
    qRegisterMetaType<RecordProblem>("RecordProblem");
    closeAfterLeave_.setSingleShot(true);
    connect(&closeAfterLeave_, &QTimer::timeout, link_.get(), &RouterLink::disconnect);
    statusTimer_.setTimerType(Qt::CoarseTimer);
    connect(&statusTimer_, &QTimer::timeout, this, &RouterWorkflow::pollStatus);
    connect(link_.get(), &RouterLink::configurableDeviceDetected, this, &RouterWorkflow::onDeviceDetected);
    connect(link_.get(), &RouterLink::stateChanged, this, &RouterWorkflow::onLinkStateChanged);
    connect(link_.get(), &RouterLink::responseReceived, this, &RouterWorkflow::onAnswer);
    connect(link_.get(), &RouterLink::linkProblem, this, &RouterWorkflow::onLinkProblem);
    connect(link_.get(), &RouterLink::firmwareUploadProgress, this, &RouterWorkflow::uploadProgress);
    // Every certificate is judged here: by the owner's pin, and by what the record
    // remembers of the router.
    link_->setCertificateCheck(
        [this](const std::string& fingerprint) { return certificateApproved(QString::fromStdString(fingerprint)); });
}

// The link's destructor gives what was queued last (an LCFG, the close frame) a bounded
// moment to leave.
RouterWorkflow::~RouterWorkflow() = default;

bool RouterWorkflow::connected() const
{
    return link_->state() == QLatin1String(ConnectionState::connected);
}

bool RouterWorkflow::canHear() const
{
    return link_->discoveryListening();
}

QString RouterWorkflow::peerCertificateFingerprint() const
{
    return link_->peerCertificateFingerprint();
}

quint16 RouterWorkflow::discoveryPort() const
{
    return link_->discoveryPort();
}

void RouterWorkflow::setConfirmUnofficial(ConfirmUnofficial confirm)
{
    confirmUnofficial_ = std::move(confirm);
}

void RouterWorkflow::setWanted(Wanted wanted)
{
    wanted_ = std::move(wanted);
}

void RouterWorkflow::setRetryInterval(std::chrono::milliseconds interval)
{
    retryInterval_ = interval;
}

void RouterWorkflow::setCertificateCheck(CertificateCheck check)
{
    userCertificateCheck_ = std::move(check);
}

void RouterWorkflow::setStatusPeriod(std::chrono::milliseconds period)
{
    statusPeriod_ = period > std::chrono::milliseconds::zero() ? std::max(period, fastestStatusPeriod) : period;
    if (statusPeriod_ <= std::chrono::milliseconds::zero()) {
        statusTimer_.stop();
        return;
    }
    statusTimer_.setInterval(int(statusPeriod_.count()));
    if (connected())
        statusTimer_.start();
}

bool RouterWorkflow::listen()
{
    if (link_->state() == QLatin1String(ConnectionState::discovering))
        return true;
    return link_->discover();
}

bool RouterWorkflow::connectTo(const QString& uri)
{
    attempt_ = DeviceIdentity{{}, {}, {}, uri};
    device_ = attempt_;
    return link_->connect(uri);
}

void RouterWorkflow::onDeviceDetected(const kesp::connect::ConfigurableDevice& heardDevice)
{
    const DeviceIdentity device = DeviceIdentity::of(heardDevice);
    emit announced(device);
    // The router keeps announcing itself while a question waits for the user.
    if (admitting_)
        return;
    const QScopedValueRollback<bool> admission(admitting_, true);

    if (sameRouter(device, refused_) || (wanted_ && !wanted_(device)))
        return;
    const bool retry = sameRouter(device, failed_);
    if (retry && !retryPause_.hasExpired()) {
        qCDebug(lcSession) << "not trying" << device.uri << "again yet";
        return;
    }
    emit heard(device);
    // A firmware too new is refused without asking whether it is official: the answer
    // changes nothing. A retry of a router admitted before does not ask again.
    const FirmwareAdmission::Verdict verdict = FirmwareAdmission::judge(device.firmwareRevision);
    const bool admit = verdict == FirmwareAdmission::Verdict::Official
        || (verdict == FirmwareAdmission::Verdict::Unofficial
            && (retry || (confirmUnofficial_ && confirmUnofficial_(device))));
    if (!admit) {
        qCInfo(lcSession) << "firmware" << device.firmwareRevision << "refused";
        refused_ = device;
        device_ = device;
        if (recordOwnEvents_)
            recordFailure(RecordEvent::Result::Refused,
                          RolloutOutcome::firmwareRefused(device, verdict == FirmwareAdmission::Verdict::TooNew).reason());
        emit refused(device, verdict);
        return;
    }
    device_ = device;
    attempt_ = device;
    certificateChange_ = {};
    emit admitted(device);
    link_->connect(device.uri);
}

void RouterWorkflow::onLinkStateChanged()
{
    const QString state = link_->state();
    if (state == QLatin1String(ConnectionState::connected)) {
        onConnected();
        return;
    }
    closeAfterLeave_.stop();
    if (state == QLatin1String(ConnectionState::connecting)) {
        setState(State::Connecting);
        return;
    }
    // Whatever was under way ended with the connection.
    statusTimer_.stop();
    writing_.reset();
    readingBack_ = false;
    setState(state == QLatin1String(ConnectionState::discovering) ? State::Listening : State::Idle);
}

void RouterWorkflow::onConnected()
{
    // The router is back: what failed before is forgotten.
    failed_ = {};
    failedHow_ = LinkProblem::Kind::None;
    configuration_.clear();
    readRecorded_ = false;
    lastRssi_.clear();
    noteConnectedRouter();
    if (readOnConnect_ && link_->sendRequest(int(primitive::SGRQ), int(correlation::SGRQ), {}))
        setState(State::Reading);
    else
        setState(State::Ready);
    // The status is read with the configuration, then at its pace.
    if (statusPeriod_ > std::chrono::milliseconds::zero()) {
        readStatus();
        statusTimer_.start(int(statusPeriod_.count()));
    }
}

bool RouterWorkflow::readConfiguration()
{
    if (state_ != State::Ready || !link_->sendRequest(int(primitive::SGRQ), int(correlation::SGRQ), {}))
        return false;
    setState(State::Reading);
    return true;
}

bool RouterWorkflow::readStatus()
{
    return link_->sendRequest(int(primitive::STRQ), int(correlation::STRQ), {});
}

void RouterWorkflow::pollStatus()
{
    // The first tick after the connection ended stops the polling.
    if (!connected()) {
        statusTimer_.stop();
        return;
    }
    readStatus();
}

bool RouterWorkflow::apply(const WritePlan& plan, RecordEvent::Action action)
{
    // A second Apply before the answer writes again, as the window always did; its
    // read-back is read as the configuration.
    if ((state_ != State::Ready && state_ != State::Writing) || !plan.isSound() || plan.isEmpty())
        return false;
    if (!link_->sendRequest(int(primitive::SSCQ), int(correlation::SSCQ), plan.payload()))
        return false;
    // Keys only: the values may be secrets.
    qCInfo(lcSession).noquote() << "writing" << plan.differences().keys().join(QLatin1Char(' '));
    if (!writing_)
        beforeWrite_ = configuration_;
    writing_ = plan;
    writeAction_ = action;
    writeStatus_ = 0;
    setState(State::Writing);
    return true;
}

void RouterWorkflow::onAnswer(int answerPrimitive, int correlationNumber, int status, const QString& payload)
{
    const auto answer = static_cast<std::uint32_t>(answerPrimitive);
    const auto number = static_cast<std::uint32_t>(correlationNumber);
    if (answer == primitive::SGRS && number == correlation::SGRQ) {
        onConfigurationAnswer(status, payload);
    } else if (answer == primitive::STRS && number == correlation::STRQ) {
        if (status == 0) {
            const ConfigurationMap status = ConfigurationPayload::parse(payload, StatusTexts::isStatusKey);
            if (const auto rssi = StatusTexts::signalReading(status))
                lastRssi_ = QString::number(*rssi);
            emit statusRead(status);
        } else
            tell(LinkProblem::refused(LinkProblem::Request::StatusRead, status));
    } else if (answer == primitive::SSCS && number == correlation::SSCQ) {
        onWriteAnswer(status);
    }
}

void RouterWorkflow::onWriteAnswer(int status)
{
    if (!writing_)
        return;
    // Read back whatever the router said: what it holds now is what the user must see.
    writeStatus_ = status;
    readingBack_ = link_->sendRequest(int(primitive::SGRQ), int(correlation::SGRQ), {});
}

void RouterWorkflow::onConfigurationAnswer(int status, const QString& payload)
{
    const bool readBack = std::exchange(readingBack_, false);
    if (status != 0) {
        // Without its configuration there is nothing to show or write; the router is
        // left as "Abbrechen" leaves it.
        qCWarning(lcSession) << "configuration read refused with status" << status;
        writing_.reset();
        leave();
        tell(LinkProblem::refused(readBack ? LinkProblem::Request::ReadBack : LinkProblem::Request::ConfigurationRead,
                                  status));
        return;
    }
    // Only the keys the program knows are kept: a router gone wrong may send up to
    // 32 MB of others, which nothing here would read.
    configuration_ = ConfigurationPayload::parse(payload, ConfigurationRules::isKey);
    std::optional<WritePlan> written = std::exchange(writing_, std::nullopt);
    if (state_ == State::Reading || state_ == State::Writing)
        setState(State::Ready);
    if (!readBack)
        recordRead(configuration_, payload);
    emit configurationRead(configuration_, payload);
    if (!readBack || !written)
        return;
    ApplyResult result;
    result.writeStatus = writeStatus_;
    result.before = beforeWrite_;
    result.after = configuration_;
    result.notTaken = ConfigurationPayload::notHeld(written->differences(), configuration_);
    result.plan = std::move(*written);
    if (!result.notTaken.isEmpty())
        qCInfo(lcSession).noquote() << "the router did not take" << result.notTaken.join(QLatin1Char(' '));
    recordApplied(result);
    emit applied(result);
}

void RouterWorkflow::onLinkProblem(LinkProblem::Kind kind, int request)
{
    using Request = LinkProblem::Request;
    if (kind == LinkProblem::Kind::NoAnswer) {
        Request what = Request::None;
        std::chrono::milliseconds deadline{0};
        switch (static_cast<std::uint32_t>(request)) {
        case primitive::SGRQ:
            what = readingBack_ ? Request::ReadBack : Request::ConfigurationRead;
            deadline = deadlines_.configurationRead;
            break;
        case primitive::STRQ:
            // The status read sent with the configuration read has the shorter
            // deadline; a router that answers neither did not send its configuration.
            what = state_ == State::Reading ? Request::ConfigurationRead : Request::StatusRead;
            deadline = what == Request::ConfigurationRead ? deadlines_.configurationRead : deadlines_.statusRead;
            break;
        case primitive::SSCQ:
            what = Request::Write;
            deadline = deadlines_.write;
            break;
        case primitive::FURQ:
            what = Request::FirmwareResult;
            deadline = deadlines_.firmwareResult;
            break;
        default:
            break;
        }
        tell(LinkProblem::noAnswer(what, deadline));
        return;
    }
    // A failed attempt: the router is not followed again before the retry interval
    // has run out, and the same failure of the same router counts as repeated.
    const bool repeated = sameRouter(attempt_, failed_) && failedHow_ == kind;
    failed_ = attempt_;
    failedHow_ = kind;
    retryPause_.setRemainingTime(retryInterval_);
    // A certificate other than the remembered one is told as such, and once a change.
    if (kind == LinkProblem::Kind::CertificateRefused && !certificateChange_.isEmpty()) {
        const CertificateChange change = std::exchange(certificateChange_, {});
        if (recordOwnEvents_)
            recordFailure(RecordEvent::Result::Refused, change.text());
        emit certificateChanged(change);
        return;
    }
    tell(LinkProblem::failedAttempt(kind), repeated);
}

void RouterWorkflow::uploadFirmware(const QString& fileName)
{
    refusedImage_.reset();
    // The button that leads here lives on the editor, which shows only while connected;
    // should the link have ended first, nothing is read and nothing sent.
    if (state_ != State::Ready) {
        emit uploadFinished(false);
        return;
    }
    uploadFirmware(FirmwareUpload::readImage(fileName));
}

void RouterWorkflow::uploadFirmware(std::shared_ptr<FirmwareImageFile> image)
{
    refusedImage_.reset();
    if (!image->isUsable()) {
        qCWarning(lcSession).noquote() << "not a usable firmware image:" << image->refusalText();
        refusedImage_ = std::move(image);
        emit uploadFinished(false);
        return;
    }
    // The link may have ended while the file was read.
    if (state_ != State::Ready) {
        emit uploadFinished(false);
        return;
    }
    setState(State::Uploading);
    uploadFailureRecorded_ = false;
    link_->uploadFirmware(
        std::move(image), [this] { emit uploadStarted(); },
        [this](bool ok) {
            // The router ends the connection after its answer; an image the client would
            // not take leaves the router as it was.
            const bool answered = connected();
            if (state_ == State::Uploading && answered)
                setState(State::Ready);
            if (recordOwnEvents_ && (ok || !uploadFailureRecorded_)) {
                RecordEvent event = newEvent(RecordEvent::Action::FirmwareUpload);
                event.result = ok ? RecordEvent::Result::Configured : RecordEvent::Result::Failed;
                if (!ok)
                    event.reason = answered ? LinkProblem::refused(LinkProblem::Request::FirmwareResult, 0).text()
                                            : LinkProblem::lost().text();
                recordEvent(event);
            }
            emit uploadFinished(ok);
        });
}

void RouterWorkflow::leave(std::chrono::milliseconds pause)
{
    if (!connected())
        return;
    setState(State::Leaving);
    if (pause <= std::chrono::milliseconds::zero()) {
        link_->endConfiguration();
        return;
    }
    // LCFG is never answered; the pause gives it time to reach the router before the close.
    if (link_->sendRequest(int(primitive::LCFG), int(correlation::LCFG), {}) && !closeAfterLeave_.isActive())
        closeAfterLeave_.start(int(pause.count()));
}

void RouterWorkflow::setState(State state)
{
    if (state == state_)
        return;
    state_ = state;
    qCDebug(lcSession) << "workflow" << state;
    emit stateChanged(state);
}

void RouterWorkflow::tell(const LinkProblem& what, bool repeated)
{
    qCDebug(lcSession).noquote() << what.text();
    // Failed attempts are recorded too; a refused status read is no event, and the same
    // failure of the same router once.
    const bool statusRefused =
        what.kind() == LinkProblem::Kind::Refused && what.request() == LinkProblem::Request::StatusRead;
    if (recordOwnEvents_ && !repeated && !statusRefused)
        recordFailure(what.kind() == LinkProblem::Kind::Refused ? RecordEvent::Result::Refused
                                                                 : RecordEvent::Result::Failed,
                      what.text());
    emit problem(what, repeated);
}
