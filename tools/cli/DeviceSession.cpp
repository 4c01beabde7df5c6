/*
 * Runs a command-line session around one RouterWorkflow. It registers and validates the connection
 * options, builds the workflow lazily with its record, certificate and firmware hooks, connects by
 * URI or by discovery, and turns each asynchronous request into a blocking call. Every blocking
 * call goes through waitFor(), which spins the Qt event loop until a condition holds, a deadline
 * passes or interrupt() has been called. Failures are collected rather than printed at once:
 * fail() keeps the first reason, onProblem() keeps the workflow's latest problem, and
 * takeFailure() chooses between them when the command is done. readOptions() has to run before
 * workflow() or open(), because the workflow is built from the serial, port and deadlines read
 * there.
 */
#include "DeviceSession.h"

#include "ExitStatus.h"
#include "InterruptWatcher.h"
#include "Say.h"
#include "SecondsOption.h"

#include <model/FirmwareAdmission.h>
#include <model/OutsideText.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QUrl>

namespace {

using State = RouterWorkflow::State;

// Removes colons and uppercases, so "ab:cd" and "ABCD" compare equal. It is applied both to
// --fingerprint and to the fingerprint the workflow reports.
QString normalizedFingerprint(QString text)
{
    return text.remove(QLatin1Char(':')).toUpper();
}

// Formats a deadline with up to six significant digits; for example, 2500 ms becomes "2.5 s".
QString inSeconds(std::chrono::milliseconds wait)
{
    return QString::number(wait.count() / 1000.0, 'g', 6) + QStringLiteral(" s");
}

} // namespace

DeviceSession::DeviceSession(QObject* parent)
    : QObject(parent)
{
}

DeviceSession::~DeviceSession() = default;

// options is a bitwise OR of Option values, and each set bit registers its option. readOptions()
// later asks the parser which options exist instead of assuming them.
void DeviceSession::addOptions(QCommandLineParser& parser, int options, const QString& yesHelp,
                               const QString& timeoutHelp)
{
    const QString port = QString::number(RouterWorkflow::devicePort());
    if (options & Device)
        parser.addOption({"device", QString("Connect to URI (wss://[address]:%1) instead of the first router heard.").arg(port),
                          "URI"});
    if (options & Serial)
        parser.addOption({"serial", "Connect to the first router heard whose serial number is S.", "S"});
    if (options & Timeout) {
        // With the default help, --timeout gets discoveryWait seconds as its default value. A
        // command that supplies its own help gets no default, and readOptions() then leaves
        // timeoutMs_ unchanged while the value is empty.
        if (timeoutHelp.isEmpty())
            parser.addOption({"timeout",
                              QString("Wait at most SECONDS for a router to be heard (default %1).").arg(discoveryWait.count()),
                              "SECONDS", QString::number(discoveryWait.count())});
        else
            parser.addOption({"timeout", timeoutHelp, "SECONDS"});
    }
    if (options & AnswerTimeout) {
        // A default-constructed AnswerDeadlines supplies the per-request defaults quoted in the
        // help, so the text always matches them.
        const AnswerDeadlines deadlines;
        parser.addOption({"answer-timeout",
                          QString("Wait at most SECONDS for each answer of the router (default: configuration read %1, "
                                  "status %2, write %3; the firmware's result %4 after the image has left). A passed "
                                  "deadline ends the configuration (LCFG) and exits 1.")
                              .arg(inSeconds(deadlines.configurationRead), inSeconds(deadlines.statusRead),
                                   inSeconds(deadlines.write), inSeconds(deadlines.firmwareResult)),
                          "SECONDS"});
    }
    if (options & Fingerprint)
        parser.addOption({"fingerprint", "Refuse a router whose certificate has another SHA-256 fingerprint "
                                         "(hex, colons optional), before anything is sent.", "HEX"});
    if (options & Port)
        parser.addOption({"port", QString("Listen for announcements on UDP port N (default %1).").arg(port), "N", port});
    if (options & Yes)
        parser.addOption({"yes", yesHelp.isEmpty() ? QString("Configure a router whose firmware is not an official "
                                                             "release, after a warning.")
                                                   : yesHelp});
    if (options & Record) {
        RecordOption::add(parser);
        parser.addOption({"accept-certificate", "Take a router whose certificate differs from the one the record "
                                                "remembers for its serial number, and remember the new one."});
    }
}

// optionsExitStatus_ starts as the usage status, so each early false return reports a usage error.
// The exception is a record failure, which overwrites it with the record's own status.
bool DeviceSession::readOptions(const QCommandLineParser& parser, RecordOption::Need need)
{
    const QStringList known = parser.optionNames();
    optionsExitStatus_ = ExitStatus::usage;
    // Yields an empty string for an option this command did not register, and the checks below
    // treat that as not given.
    const auto value = [&](const char* name) { return known.contains(name) ? parser.value(name) : QString(); };
    yes_ = known.contains("yes") && parser.isSet("yes");
    uri_ = value("device");
    serial_ = value("serial");
    fingerprint_ = normalizedFingerprint(value("fingerprint"));
    if (known.contains("timeout") && !parser.value("timeout").isEmpty()) {
        const auto timeout = SecondsOption::parse(parser.value("timeout"));
        if (!timeout) {
            Say::problem(SecondsOption::rule("timeout"));
            return false;
        }
        timeoutMs_ = static_cast<int>(timeout->count());
    }
    if (known.contains("answer-timeout") && parser.isSet("answer-timeout")) {
        const auto wait = SecondsOption::parse(parser.value("answer-timeout"));
        if (!wait) {
            Say::problem(SecondsOption::rule("answer-timeout"));
            return false;
        }
        // One --answer-timeout replaces every kind of deadline at once.
        deadlines_ = AnswerDeadlines::allOf(*wait);
    }
    // The router speaks TLS only; a ws:// or http:// address would be used as if it said
    // wss://, which is not what the user wrote.
    if (!uri_.isEmpty() && QUrl(uri_).scheme().compare("wss", Qt::CaseInsensitive) != 0) {
        Say::problem(QString("kesp-cli speaks only wss:// (TLS WebSocket); give --device as wss://[address]:%1")
                         .arg(RouterWorkflow::devicePort()));
        return false;
    }
    // --port is registered with a default value, so it is parsed whenever it exists. toUInt
    // rejects anything but a number, and values above 65535 are refused before the narrowing cast.
    if (known.contains("port")) {
        bool ok = false;
        const uint port = parser.value("port").toUInt(&ok);
        if (!ok || port > 65535) {
            Say::problem("--port takes a port number");
            return false;
        }
        port_ = static_cast<quint16>(port);
    }
    if (!uri_.isEmpty() && !serial_.isEmpty()) {
        Say::problem("give either --device or --serial, not both");
        return false;
    }
    // After normalization, the fingerprint must be exactly 64 uppercase hex digits; for example,
    // 32 hex pairs joined by 31 colons (95 characters) shrink to 64.
    static const QRegularExpression hex("^[0-9A-F]{64}$");
    if (!fingerprint_.isEmpty() && !hex.match(fingerprint_).hasMatch()) {
        Say::problem("--fingerprint takes the 32 bytes of a SHA-256 fingerprint in hex");
        return false;
    }
    // --accept-certificate is registered together with --record, so a known --record implies that
    // the other option exists too.
    if (known.contains("record")) {
        acceptCertificate_ = parser.isSet("accept-certificate");
        int exitStatus = 0;
        recorder_ = RecordOption::open(parser, need, exitStatus);
        if (exitStatus != ExitStatus::success) {
            optionsExitStatus_ = exitStatus;
            return false;
        }
    }
    return true;
}

// Builds the workflow once; later calls return the same object, so it uses the serial, port and
// deadlines current at the first call.
RouterWorkflow& DeviceSession::workflow()
{
    if (workflow_)
        return *workflow_;
    workflow_ = std::make_unique<RouterWorkflow>(serial_, port_, deadlines_);
    // Each command asks for what it needs, nothing more goes out.
    workflow_->setReadOnConnect(false);
    connect(workflow_.get(), &RouterWorkflow::problem, this, &DeviceSession::onProblem);
    if (recorder_) {
        workflow_->setRecorder(recorder_.get(), QStringLiteral("kesp-cli"), Say::command());
        workflow_->setAcceptChangedCertificates(acceptCertificate_);
        connect(workflow_.get(), &RouterWorkflow::recordFailed, this, [](const RecordProblem& problem) {
            Say::problem(problem.text(RecordProblem::Consequence::GoingOn));
        });
        connect(recorder_.get(), &Recorder::stoppedAnswering, this, [this] {
            Say::problem(recorder_->problem().text() + QStringLiteral("; results wait here until it answers"));
        });
        connect(recorder_.get(), &Recorder::answeringAgain, this, [this](int delivered) {
            Say::line(QString("record %1 answers again; %2 waiting results sent")
                          .arg(recorder_->location().display())
                          .arg(delivered));
        });
    }
    connect(workflow_.get(), &RouterWorkflow::certificateChanged, this, [this](const CertificateChange& change) {
        certificateChange_ = change;
        Say::problem(change.text());
    });
    // The check records its verdict, so open() does not report a refused certificate a second time
    // as a failed connection.
    if (!fingerprint_.isEmpty()) {
        workflow_->setCertificateCheck([this](const QString& fingerprint) {
            refusedCertificate_ = normalizedFingerprint(fingerprint) != fingerprint_;
            if (refusedCertificate_)
                Say::problem(QString("the router's certificate %1 is not the expected one; refusing it").arg(fingerprint));
            return !refusedCertificate_;
        });
    }
    // A router given by URI skips discovery, so the announcement, unofficial-firmware and refusal
    // hooks below are set up only for discovery.
    if (!uri_.isEmpty())
        return *workflow_;
    connect(workflow_.get(), &RouterWorkflow::heard, this, [](const DeviceIdentity& device) {
        // All of it comes from whoever sent the announcement.
        Say::line(QString("found %1 %2, firmware %3, at %4")
                      .arg(OutsideText::visible(device.model), OutsideText::visible(device.serialNumber),
                           OutsideText::visible(device.firmwareRevision), OutsideText::visible(device.uri)));
    });
    workflow_->setConfirmUnofficial([this](const DeviceIdentity& device) { return confirmUnofficial(device); });
    connect(workflow_.get(), &RouterWorkflow::refused, this, &DeviceSession::onRefused);
    return *workflow_;
}

// Resets the per-connection certificate state, then either connects to the URI or listens until
// the workflow leaves Listening or onRefused() sets refusal_. It then waits for Connecting to end
// and maps the outcome to an exit status, where a certificate change outranks a failed connection.
int DeviceSession::open(NoneHeard noneHeard)
{
    RouterWorkflow& workflow = this->workflow();
    refusedCertificate_ = false;
    certificateChange_ = {};

    if (!uri_.isEmpty()) {
        if (!workflow.connectTo(uri_)) {
            Say::problem(QString("cannot connect to '%1'; a URI looks like wss://[fe80::1%2]:%3")
                             .arg(uri_, "%eth0")
                             .arg(RouterWorkflow::devicePort()));
            return ExitStatus::usage;
        }
    } else {
        // The report may also come after open() has returned; refusal_ outlives it.
        refusal_ = ExitStatus::success;
        workflow.listen();
        // An expired timeout and an interrupt both return noDevice, but only a real timeout prints
        // the hint. With timeoutMs_ at -1 (listenWithoutTimeout), only an interrupt can end the
        // wait.
        if (!waitFor([&] { return workflow.state() != State::Listening || refusal_ != ExitStatus::success; },
                     timeoutMs_)) {
            if (noneHeard == NoneHeard::Say && !interrupted_)
                Say::problem(QString("no router heard within %1 s; is the PC cabled to port 2 and was the "
                                     "configuration button pressed?")
                                 .arg(timeoutMs_ / 1000.0));
            return ExitStatus::noDevice;
        }
        if (refusal_ != ExitStatus::success)
            return refusal_;
    }

    // Connecting ends connected or idle; the library's own timeouts bound it.
    waitFor([&] { return workflow.state() != State::Connecting; }, 30000);
    if (!certificateChange_.isEmpty())
        return ExitStatus::deviceRefused;
    if (!connected()) {
        if (!refusedCertificate_)
            Say::problem(problem_.isEmpty() ? QString("the connection to the router failed") : problem_.text());
        return ExitStatus::connectionFailed;
    }
    Say::line(QString("connected; router certificate SHA-256 %1").arg(workflow.peerCertificateFingerprint()));
    return ExitStatus::success;
}

bool DeviceSession::confirmUnofficial(const DeviceIdentity& device) const
{
    if (!yes_) {
        Say::problem(QString("firmware %1 is not an official release; add --yes to configure the router all the same")
                         .arg(OutsideText::visible(device.firmwareRevision)));
        return false;
    }
    Say::line(QString("warning: firmware %1 is not an official release; going on as --yes asks")
                  .arg(OutsideText::visible(device.firmwareRevision)));
    return true;
}

// Any verdict sets refusal_, which ends open()'s listening wait, but only TooNew prints a message
// here.
void DeviceSession::onRefused(const DeviceIdentity& device, FirmwareAdmission::Verdict verdict)
{
    // The first report decides; an unofficial one has been told by confirmUnofficial.
    if (refusal_ != ExitStatus::success)
        return;
    refusal_ = ExitStatus::deviceRefused;
    if (verdict == FirmwareAdmission::Verdict::TooNew)
        Say::problem(QString("firmware %1 is newer than this tool knows (%2.%3 and later); nothing was sent")
                         .arg(OutsideText::visible(device.firmwareRevision))
                         .arg(FirmwareAdmission::firstTooNewMajor)
                         .arg(FirmwareAdmission::firstTooNewMinor));
}

// Keeps only the latest problem; takeFailure() prefers it over failure_ unless it is merely a
// failed attempt.
void DeviceSession::onProblem(const LinkProblem& problem)
{
    // A refused certificate has been said when it was refused.
    if (problem.kind() == LinkProblem::Kind::CertificateRefused)
        return;
    problem_ = problem;
}

// Before the workflow exists, this returns one shared empty identity, so a caller can always take
// a reference.
const DeviceIdentity& DeviceSession::device() const
{
    static const DeviceIdentity none;
    return workflow_ ? workflow_->device() : none;
}

// The slot is connected before the request goes out, so an early answer is not missed, and only
// the first answer is kept. It is disconnected before read, which it captures by reference, goes
// out of scope.
std::optional<DeviceSession::Configuration> DeviceSession::readConfiguration()
{
    std::optional<Configuration> read;
    const auto connection = connect(&workflow(), &RouterWorkflow::configurationRead, this,
                                    [&](const ConfigurationMap& map, const QString& payload) {
                                        if (!read)
                                            read = Configuration{map, payload};
                                    });
    // The workflow bounds the wait: an answer late beyond its deadline ends the
    // configuration, and with it the connection; a refused read ends it too.
    if (workflow_->readConfiguration())
        waitFor([&] { return read.has_value() || workflow_->state() != State::Reading; }, -1);
    disconnect(connection);
    if (!read && !interrupted_)
        fail("the connection to the router was lost");
    return read;
}

std::optional<ConfigurationMap> DeviceSession::readStatus()
{
    std::optional<ConfigurationMap> status;
    bool refused = false;
    const auto answered = connect(&workflow(), &RouterWorkflow::statusRead, this, [&](const ConfigurationMap& map) {
        if (!status)
            status = map;
    });
    // No workflow state marks a status read the way Reading marks a configuration read, so a
    // problem tagged StatusRead ends the wait instead. Otherwise a refused status read would end
    // only with the connection.
    const auto refusal = connect(workflow_.get(), &RouterWorkflow::problem, this, [&](const LinkProblem& problem) {
        refused = refused || problem.request() == LinkProblem::Request::StatusRead;
    });
    if (workflow_->readStatus())
        waitFor([&] { return status.has_value() || refused || !connected(); }, -1);
    disconnect(answered);
    disconnect(refusal);
    if (!status && !interrupted_)
        fail("the connection to the router was lost");
    return status;
}

// Unlike the two reads, which keep the first answer, this keeps the last result if more than one
// arrives.
std::optional<ApplyResult> DeviceSession::apply(const WritePlan& plan, RecordEvent::Action action)
{
    std::optional<ApplyResult> result;
    const auto connection = connect(&workflow(), &RouterWorkflow::applied, this,
                                    [&](const ApplyResult& applied) { result = applied; });
    if (workflow_->apply(plan, action))
        waitFor([&] { return result.has_value() || workflow_->state() != State::Writing; }, -1);
    disconnect(connection);
    if (!result && !interrupted_)
        fail("the connection to the router was lost");
    return result;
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
        Say::problem(why);
    return !why.isEmpty();
}

QString DeviceSession::takeFailure()
{
    // The workflow's reason is the more precise one: a connection it ended because an
    // answer was late is otherwise seen here only as lost.
    const QString why = problem_.isEmpty() || problem_.isFailedAttempt() ? failure_ : problem_.text();
    // Both reasons are cleared, so a second call returns empty and reportFailure() says a reason
    // only once.
    failure_.clear();
    problem_ = {};
    return why;
}

// interrupted_ is cleared for the wait, so a Ctrl-C that ended the work does not cut the goodbye
// short. It is restored afterwards so interrupted() still reports it, and the wait gives up after
// 3 s.
void DeviceSession::leave()
{
    if (!workflow_ || !connected())
        return;
    workflow_->leave();
    const bool wasInterrupted = std::exchange(interrupted_, false);
    waitFor([this] { return !connected(); }, 3000);
    interrupted_ = wasInterrupted;
}

// The InterruptWatcher exists only during this call and routes Ctrl-C to interrupt(). A nonzero
// status from open() is returned without leave() or reportFailure(), and after an interrupt the
// status is 0 whatever work returned.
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

// True only when the connection is still up after ms milliseconds, or when the wait was
// interrupted while it was up.
bool DeviceSession::waitWhileConnected(int ms)
{
    waitFor([this] { return !connected(); }, ms);
    return connected();
}

bool DeviceSession::connected() const
{
    return workflow_ && workflow_->connected();
}

void DeviceSession::interrupt()
{
    interrupted_ = true;
}

// QDeadlineTimer treats -1 as no deadline. The condition is tested before the deadline, so a
// condition that already holds returns true even with a timeout of 0.
bool DeviceSession::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (interrupted_ || deadline.hasExpired())
            return false;
        // The link's pump wakes this up every few milliseconds.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
