/*
 * Wraps a RouterLink for one router. Announcements from the link pass through onDeviceDetected,
 * which filters them, judges the firmware and connects. Answers come back through
 * onResponseReceived and leave as one signal per request. Link problems either report a missing
 * answer or mark the current attempt as failed. attempt_, failed_, failedHow_ and retryPause_ tie
 * these paths together, so a router that failed waits out retryInterval_ before it is followed
 * again.
 */
#include "RouterSession.h"

#include "ConnectionState.h"
#include "ControllerLog.h"

#include <connect/Protocol.h>

#include <QScopedValueRollback>

namespace primitive = kesp::connect::primitive;
namespace correlation = kesp::connect::correlation;

namespace {

bool sameRouter(const DeviceIdentity& a, const DeviceIdentity& b)
{
    // An empty address never matches, so a cleared failed_ or refused_ blocks nothing. A router
    // whose firmware revision changed counts as a new router for refusal and retry.
    return !a.uri.isEmpty() && a.uri == b.uri && a.firmwareRevision == b.firmwareRevision;
}

} // namespace

RouterSession::RouterSession(RouterLink& link, QObject* parent)
    : QObject(parent)
    , link_(link)
{
    qRegisterMetaType<DeviceIdentity>();
    closeAfterLeave_.setSingleShot(true);
    connect(&closeAfterLeave_, &QTimer::timeout, &link_, &RouterLink::disconnect);
    connect(&link_, &RouterLink::configurableDeviceDetected, this, &RouterSession::onDeviceDetected);
    connect(&link_, &RouterLink::stateChanged, this, &RouterSession::onStateChanged);
    connect(&link_, &RouterLink::responseReceived, this, &RouterSession::onResponseReceived);
    connect(&link_, &RouterLink::linkProblem, this, &RouterSession::onLinkProblem);
}

void RouterSession::setConfirmUnofficial(ConfirmUnofficial confirm)
{
    confirmUnofficial_ = std::move(confirm);
}

void RouterSession::setWanted(Wanted wanted)
{
    wanted_ = std::move(wanted);
}

void RouterSession::setRetryInterval(std::chrono::milliseconds interval)
{
    retryInterval_ = interval;
}

bool RouterSession::connected() const
{
    return link_.state() == QLatin1String(ConnectionState::connected);
}

bool RouterSession::connectTo(const QString& uri)
{
    // Only the address is known here. It is kept as the attempt so that a failure of this
    // connection starts the retry pause for it.
    attempt_ = DeviceIdentity{{}, {}, {}, uri};
    return link_.connect(uri);
}

void RouterSession::onDeviceDetected(const kesp::connect::ConfigurableDevice& announced)
{
    // The router keeps announcing itself while a question waits for the user.
    if (admitting_)
        return;
    // admitting_ stays true for the rest of this call and is put back to false on every return.
    const QScopedValueRollback<bool> admission(admitting_, true);

    const DeviceIdentity device = DeviceIdentity::of(announced);
    if (sameRouter(device, refused_) || (wanted_ && !wanted_(device)))
        return;
    const bool retry = sameRouter(device, failed_);
    // For example, with the default interval, a router that failed is passed over for the 10 s
    // after the failure. The first announcement after that goes on as a retry.
    if (retry && !retryPause_.hasExpired()) {
        qCDebug(kespController) << "not trying" << device.uri << "again yet";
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
        qCInfo(kespController) << "firmware" << device.firmwareRevision << "refused";
        // Remembered so that later announcements of this router with this firmware return early
        // above.
        refused_ = device;
        emit refused(device, verdict);
        return;
    }
    device_ = device;
    // Set before connecting, so that onLinkProblem ties any failure to this router.
    attempt_ = device;
    emit admitted(device);
    link_.connect(device.uri);
}

void RouterSession::onStateChanged(const QString& state)
{
    if (state != QLatin1String(ConnectionState::connected)) {
        // Any state but connected stops a pending close from leave(); there is no open link left
        // to close.
        closeAfterLeave_.stop();
        return;
    }
    // The router is back: what failed before is forgotten.
    failed_ = {};
    // The value failedHow_ starts with, so the next failure does not count as repeated.
    failedHow_ = -1;
}

void RouterSession::onResponseReceived(int primitive, int correlationNumber, int status, const QString& payload)
{
    const auto answer = static_cast<std::uint32_t>(primitive);
    const auto number = static_cast<std::uint32_t>(correlationNumber);
    // An answer is passed on only when both its primitive and its correlation number match a
    // request sent here; any other pair is dropped.
    if (answer == primitive::SGRS && number == correlation::SGRQ)
        emit configurationRead(status, payload);
    else if (answer == primitive::STRS && number == correlation::STRQ)
        emit statusRead(status, payload);
    else if (answer == primitive::SSCS && number == correlation::SSCQ)
        emit written(status, payload);
}

void RouterSession::onLinkProblem(RouterLink::LinkProblem problem, int detail)
{
    if (problem == RouterLink::LinkProblem::NoAnswer) {
        // Here detail is the request left unanswered; the failure and retry state are not touched.
        emit answerMissing(static_cast<std::uint32_t>(detail));
        return;
    }
    // A failed attempt: the router is not followed again before the retry interval
    // has run out, and the same failure of the same router counts as repeated.
    const bool repeated = sameRouter(attempt_, failed_) && failedHow_ == int(problem);
    failed_ = attempt_;
    failedHow_ = int(problem);
    retryPause_.setRemainingTime(retryInterval_);
    emit connectionFailed(problem, repeated);
}

bool RouterSession::send(std::uint32_t primitive, std::uint32_t correlationNumber, const QString& payload)
{
    return link_.sendRequest(static_cast<int>(primitive), static_cast<int>(correlationNumber), payload);
}

bool RouterSession::readConfiguration()
{
    return send(primitive::SGRQ, correlation::SGRQ);
}

bool RouterSession::readStatus()
{
    return send(primitive::STRQ, correlation::STRQ);
}

bool RouterSession::write(const QString& pairs)
{
    return send(primitive::SSCQ, correlation::SSCQ, pairs);
}

void RouterSession::leave(std::chrono::milliseconds pause)
{
    // A pause of zero or less lets the link end the configuration itself.
    if (pause <= std::chrono::milliseconds::zero()) {
        link_.endConfiguration();
        return;
    }
    // LCFG is never answered; the pause gives it time to reach the router before the close.
    if (send(primitive::LCFG, correlation::LCFG) && !closeAfterLeave_.isActive())
        closeAfterLeave_.start(pause);
}
