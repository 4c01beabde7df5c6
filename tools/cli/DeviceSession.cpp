#include "DeviceSession.h"

#include "ExitStatus.h"
#include "InterruptWatcher.h"
#include "Say.h"
#include "SecondsOption.h"
#include <model/OutsideText.h>

#include <connect/Protocol.h>
#include <model/FirmwareAdmission.h>
#include <session/ConnectionState.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QUrl>


namespace {

QString normalizedFingerprint(QString text)
{
    return text.remove(QLatin1Char(':')).toUpper();
}

QString inSeconds(std::chrono::milliseconds wait)
{
    return QString::number(wait.count() / 1000.0, 'g', 6) + " s";
}

} // namespace

DeviceSession::DeviceSession(QObject* parent)
    : QObject(parent)
{
}

void DeviceSession::addOptions(QCommandLineParser& parser)
{
    const quint16 port = kesp::connect::devicePort;
    parser.addOptions({
        {"device", QString("Connect to URI (wss://[address]:%1) instead of the first router heard.").arg(port), "URI"},
        {"serial", "Connect to the first router heard whose serial number is S.", "S"},
        {"timeout", QString("Wait at most SECONDS for a router to be heard (default %1).").arg(discoveryWait.count()),
         "SECONDS", QString::number(discoveryWait.count())},
        {"answer-timeout",
         QString("Wait at most SECONDS for each answer of the router (default: configuration read %1, "
                 "status %2, write %3; the firmware's result %4 after the image has left).")
             .arg(inSeconds(AnswerDeadlines{}.configurationRead), inSeconds(AnswerDeadlines{}.statusRead),
                  inSeconds(AnswerDeadlines{}.write), inSeconds(AnswerDeadlines{}.firmwareResult)),
         "SECONDS"},
        {"fingerprint", "Refuse a router whose certificate has another SHA-256 fingerprint "
                        "(hex, colons optional), before anything is sent.", "HEX"},
        {"port", QString("Listen for announcements on UDP port N (default %1).").arg(port), "N",
         QString::number(kesp::connect::devicePort)},
        {"yes", "Answer yes to every question: configure a router whose firmware is not an official "
                "release; firmware: upload without asking."},
    });
}

bool DeviceSession::readOptions(const QCommandLineParser& parser, const char* command)
{
    command_ = command;
    yes_ = parser.isSet("yes");
    uri_ = parser.value("device");
    serial_ = parser.value("serial");
    fingerprint_ = normalizedFingerprint(parser.value("fingerprint"));
    bool ok = false;
    const auto timeout = SecondsOption::parse(parser.value("timeout"));
    if (!timeout) {
        say(QString("kesp-cli %1: %2").arg(command, SecondsOption::rule("timeout")));
        return false;
    }
    timeoutMs_ = static_cast<int>(timeout->count());
    if (parser.isSet("answer-timeout")) {
        const auto wait = SecondsOption::parse(parser.value("answer-timeout"));
        if (!wait) {
            say(QString("kesp-cli %1: %2").arg(command, SecondsOption::rule("answer-timeout")));
            return false;
        }
        deadlines_ = AnswerDeadlines::allOf(*wait);
    }
    // The router speaks TLS only; a ws:// or http:// address would be used as if it said
    // wss://, which is not what the user wrote.
    if (!uri_.isEmpty() && QUrl(uri_).scheme().compare("wss", Qt::CaseInsensitive) != 0) {
        say(QString("kesp-cli %1: kesp-cli speaks only wss:// (TLS WebSocket); give --device as "
                    "wss://[address]:%2").arg(command).arg(kesp::connect::devicePort));
        return false;
    }
    const uint port = parser.value("port").toUInt(&ok);
    if (!ok || port > 65535) {
        say(QString("kesp-cli %1: --port takes a port number").arg(command));
        return false;
    }
    port_ = static_cast<quint16>(port);
    if (!uri_.isEmpty() && !serial_.isEmpty()) {
        say(QString("kesp-cli %1: give either --device or --serial, not both").arg(command));
        return false;
    }
    static const QRegularExpression hex("^[0-9A-F]{64}$");
    if (!fingerprint_.isEmpty() && !hex.match(fingerprint_).hasMatch()) {
        say(QString("kesp-cli %1: --fingerprint takes the 32 bytes of a SHA-256 fingerprint in hex").arg(command));
        return false;
    }
    return true;
}

void DeviceSession::makeLink()
{
    link_ = std::make_unique<RouterLink>(serial_, port_, deadlines_);
    session_ = std::make_unique<RouterSession>(*link_);
    QObject::connect(session_.get(), &RouterSession::answerMissing, this, &DeviceSession::onAnswerMissing);
    QObject::connect(session_.get(), &RouterSession::connectionFailed, this,
                     [this](RouterLink::LinkProblem problem) { onConnectionFailed(problem); });
    if (!fingerprint_.isEmpty()) {
        link_->setCertificateCheck([this](const std::string& fingerprint) {
            refusedCertificate_ = normalizedFingerprint(QString::fromStdString(fingerprint)) != fingerprint_;
            if (refusedCertificate_)
                say(QString("kesp-cli %1: the router's certificate %2 is not the expected one; refusing it")
                        .arg(command_, QString::fromStdString(fingerprint)));
            return !refusedCertificate_;
        });
    }
    if (!uri_.isEmpty())
        return;
    QObject::connect(session_.get(), &RouterSession::heard, this, [](const DeviceIdentity& device) {
        // All of it comes from whoever sent the announcement.
        say(QString("found %1 %2, firmware %3, at %4")
                .arg(OutsideText::visible(device.model), OutsideText::visible(device.serialNumber),
                     OutsideText::visible(device.firmwareRevision), OutsideText::visible(device.uri)));
    });
    session_->setConfirmUnofficial([this](const DeviceIdentity& device) { return confirmUnofficial(device); });
    session_->setWanted(wanted_);
    QObject::connect(session_.get(), &RouterSession::refused, this, &DeviceSession::onRefused);
}

int DeviceSession::open(NoneHeard noneHeard)
{
    if (!link_)
        makeLink();
    refusedCertificate_ = false;

    if (!uri_.isEmpty()) {
        if (!session_->connectTo(uri_)) {
            say(QString("kesp-cli %1: cannot connect to '%2'; a URI looks like wss://[fe80::1%3]:%4")
                    .arg(command_, uri_, "%eth0")
                    .arg(kesp::connect::devicePort));
            return ExitStatus::usage;
        }
    } else {
        // The report may also come after open() has returned; refusal_ outlives it.
        refusal_ = ExitStatus::success;
        // After a router has been left, the link listens again only when asked to.
        if (link_->state() == ConnectionState::idle)
            link_->discover();
        if (!waitFor([this] { return link_->state() != ConnectionState::discovering || refusal_ != ExitStatus::success; },
                     timeoutMs_)) {
            if (noneHeard == NoneHeard::Say)
                say(QString("kesp-cli %1: no router heard within %2 s; is the PC cabled to port 2 and was the "
                            "configuration button pressed?").arg(command_).arg(timeoutMs_ / 1000.0));
            return ExitStatus::noDevice;
        }
        if (refusal_ != ExitStatus::success)
            return refusal_;
    }

    // Connecting ends in "Connected" or "Idle"; the library's own timeouts bound it.
    waitFor([this] { return link_->state() == ConnectionState::connected || link_->state() == ConnectionState::idle; },
            30000);
    if (!connected()) {
        if (!refusedCertificate_)
            say(QString("kesp-cli %1: %2")
                    .arg(command_, linkProblem_.isEmpty() ? QString("the connection to the router failed") : linkProblem_));
        return ExitStatus::connectionFailed;
    }
    say(QString("connected; router certificate SHA-256 %1").arg(link_->peerCertificateFingerprint()));
    return ExitStatus::success;
}

bool DeviceSession::confirmUnofficial(const DeviceIdentity& device) const
{
    if (!yes_) {
        say(QString("kesp-cli %1: firmware %2 is not an official release; add --yes to configure the router "
                    "all the same").arg(command_, OutsideText::visible(device.firmwareRevision)));
        return false;
    }
    say(QString("warning: firmware %1 is not an official release; going on as --yes asks")
            .arg(OutsideText::visible(device.firmwareRevision)));
    return true;
}

void DeviceSession::onRefused(const DeviceIdentity& device, FirmwareAdmission::Verdict verdict)
{
    // The first report decides; an unofficial one has been told by confirmUnofficial.
    if (refusal_ != ExitStatus::success)
        return;
    refusal_ = ExitStatus::deviceRefused;
    refusedDevice_ = device;
    refusedVerdict_ = verdict;
    if (verdict == FirmwareAdmission::Verdict::TooNew)
        say(QString("kesp-cli %1: firmware %2 is newer than this tool knows (%3.%4 and later); nothing was sent")
                .arg(command_, OutsideText::visible(device.firmwareRevision))
                .arg(FirmwareAdmission::firstTooNewMajor)
                .arg(FirmwareAdmission::firstTooNewMinor));
}

std::optional<DeviceSession::Answer> DeviceSession::readConfiguration()
{
    return request(&RouterSession::configurationRead, [this] { return session_->readConfiguration(); });
}

std::optional<DeviceSession::Answer> DeviceSession::readStatus()
{
    return request(&RouterSession::statusRead, [this] { return session_->readStatus(); });
}

std::optional<DeviceSession::Answer> DeviceSession::write(const QString& pairs)
{
    return request(&RouterSession::written, [this, &pairs] { return session_->write(pairs); });
}

std::optional<DeviceSession::Answer> DeviceSession::request(void (RouterSession::*answered)(int, const QString&),
                                                            const std::function<bool()>& send)
{
    std::optional<Answer> answer;
    const auto connection = QObject::connect(session_.get(), answered, this, [&](int status, const QString& payload) {
        if (!answer)
            answer = Answer{status, payload};
    });
    // The link bounds the wait: an answer late beyond its deadline ends the
    // configuration, and with it the connection.
    if (send())
        waitFor([&] { return answer.has_value() || !connected(); }, -1);
    QObject::disconnect(connection);
    if (!answer && !interrupted_)
        fail("the connection to the router was lost");
    return answer;
}

void DeviceSession::onAnswerMissing(std::uint32_t request)
{
    namespace primitive = kesp::connect::primitive;
    if (request == primitive::FURQ) {
        linkProblem_ = QString("the router gave no result within %1 after the whole image had reached it; "
                               "whether it installs the image is not known")
                           .arg(inSeconds(deadlines_.forRequest(request)));
        return;
    }
    const char* what = request == primitive::SGRQ   ? "the configuration read"
                       : request == primitive::STRQ ? "the status request"
                                                    : "the write";
    linkProblem_ = QString("the router did not answer %1 within %2").arg(what, inSeconds(deadlines_.forRequest(request)));
}

void DeviceSession::onConnectionFailed(RouterLink::LinkProblem problem)
{
    switch (problem) {
    case RouterLink::LinkProblem::OutdatedTls:
        linkProblem_ = "the router speaks only an outdated TLS version, which is no longer accepted; "
                       "its firmware needs an update by other means";
        break;
    case RouterLink::LinkProblem::ConnectionRefused:
        linkProblem_ = "the router refused the connection; press its configuration button again";
        break;
    case RouterLink::LinkProblem::NotReachable:
        linkProblem_ = "the router is not reachable; check the cable to port 2 and the address";
        break;
    case RouterLink::LinkProblem::CertificateRefused:
        break; // said when the certificate was refused
    case RouterLink::LinkProblem::NoAnswer:
    case RouterLink::LinkProblem::ConnectionFailed:
        linkProblem_ = "the connection to the router failed";
        break;
    }
}

void DeviceSession::fail(const QString& why)
{
    if (failure_.isEmpty())
        failure_ = why;
}

bool DeviceSession::reportFailure()
{
    const QString why = takeFailure();
    if (!why.isEmpty())
        say(QString("kesp-cli %1: %2").arg(command_, why));
    return !why.isEmpty();
}

QString DeviceSession::takeFailure()
{
    // The controller's reason is the more precise one: a connection it ended because
    // an answer was late is otherwise seen here only as lost.
    const QString why = linkProblem_.isEmpty() ? failure_ : linkProblem_;
    failure_.clear();
    linkProblem_.clear();
    return why;
}

void DeviceSession::leave()
{
    if (!session_ || !connected())
        return;
    session_->leave();
    const bool wasInterrupted = std::exchange(interrupted_, false);
    waitFor([this] { return !connected(); }, 3000);
    interrupted_ = wasInterrupted;
}

int DeviceSession::runConnected(const std::function<int()>& work)
{
    InterruptWatcher interrupts;
    QObject::connect(&interrupts, &InterruptWatcher::interruptRequested, this, &DeviceSession::interrupt);
    if (const int status = open())
        return status;
    const int status = work();
    leave();
    reportFailure();
    if (interrupts.interrupted())
        return ExitStatus::success;
    return status;
}

bool DeviceSession::waitWhileConnected(int ms)
{
    waitFor([this] { return !connected(); }, ms);
    return connected();
}

bool DeviceSession::connected() const
{
    return session_ && session_->connected();
}

void DeviceSession::interrupt()
{
    interrupted_ = true;
}

bool DeviceSession::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (interrupted_ || deadline.hasExpired())
            return false;
        // The controller's I/O timer wakes this up every few milliseconds.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
