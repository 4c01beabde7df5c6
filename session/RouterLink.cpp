#include "RouterLink.h"

#include "ConnectionState.h"
#include "SessionLog.h"
#include "LinkPump.h"

#include <connect/Framing.h>

#include <boost/asio/io_context.hpp>

#include <QMetaObject>

#include <chrono>
#include <utility>

namespace {

// State names are compared by identity, never by content.
const char* const Idle = ConnectionState::idle;
const char* const Discovering = ConnectionState::discovering;
const char* const Connecting = ConnectionState::connecting;
const char* const Connected = ConnectionState::connected;

// Closing the program must still deliver what it queued last (LCFG, the close frame):
// nothing runs the io_context after the link is gone.
constexpr std::chrono::milliseconds shutdownFlush{1000};

// A device report outlives the discovery callback in the event queue, so it keeps
// copies of the values.
class RecordedDevice : public kesp::connect::ConfigurableDevice
{
public:
    explicit RecordedDevice(const kesp::connect::ConfigurableDevice& device)
        : model_(device.model())
        , firmwareRevision_(device.firmwareRevision())
        , serialNumber_(device.serialNumber())
        , uri_(device.uri())
    {
    }
    std::string model() const override { return model_; }
    std::string firmwareRevision() const override { return firmwareRevision_; }
    std::string serialNumber() const override { return serialNumber_; }
    std::string uri() const override { return uri_; }

private:
    std::string model_, firmwareRevision_, serialNumber_, uri_;
};

QString text(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
}

LinkProblem::Kind problemOf(kesp::connect::ConfigurationClient::Failure failure)
{
    using Failure = kesp::connect::ConfigurationClient::Failure;
    using Kind = LinkProblem::Kind;
    switch (failure) {
    case Failure::OutdatedTls:
        return Kind::OutdatedTls;
    case Failure::Refused:
        return Kind::ConnectionRefused;
    case Failure::Unreachable:
        return Kind::NotReachable;
    case Failure::CertificateRefused:
        return Kind::CertificateRefused;
    case Failure::None:
    case Failure::Other:
        break;
    }
    return Kind::ConnectionFailed;
}

} // namespace

struct RouterLink::Event
{
    enum Kind { DeviceDetected, Connected, Disconnected, Response, Problem };

    explicit Event(Kind kind, quint64 generation = 0) : kind(kind), generation(generation) {}

    Kind kind;
    quint64 generation = 0;
    std::shared_ptr<const kesp::connect::ConfigurableDevice> device;
    std::uint32_t primitive = 0;
    std::uint32_t correlationNumber = 0;
    std::uint16_t status = 0;
    // Decoded once, as it is read: a router may send megabytes.
    QString payload;
    // Disconnected: why the attempt failed; Problem: what went wrong.
    kesp::connect::ConfigurationClient::Failure failure = kesp::connect::ConfigurationClient::Failure::None;
    LinkProblem::Kind problem = LinkProblem::Kind::ConnectionFailed;
};

RouterLink::RouterLink(const QString& serial, quint16 discoveryPort, const AnswerDeadlines& deadlines,
                       QObject* parent)
    : QObject(parent)
    , state_(Discovering)
    , io_(std::make_unique<boost::asio::io_context>())
    , serial_(serial)
    , awaited_(deadlines)
{
    // Qt 5 knows the types of queued arguments and of a QSignalSpy's only by name.
    qRegisterMetaType<LinkProblem::Kind>("LinkProblem::Kind");
    installConnectLogSink();
    pump_ = std::make_unique<LinkPump>(
        *io_, LinkPump::Owner{[this] { return events_.size(); }, [this] { return upload_.waiting(); },
                              [this] { afterTick(); }});
    discovery_ = std::make_unique<kesp::connect::ConfigurationDiscovery>(*io_, discoveryPort);
    discovery_->setObserver(this);
    discovery_->start();
}

RouterLink::~RouterLink()
{
    discovery_->setObserver(nullptr);
    discovery_->stop();
    discovery_.reset();
    if (client_) {
        client_->close();
        flushBeforeShutdown();
        client_->setObserver(nullptr);
        client_.reset();
    }
    upload_.takeFinished();
}

void RouterLink::flushBeforeShutdown()
{
    // Runs until the client reports its end: its close frame and what was queued
    // before it have left then. A client that already ended has nothing left to send.
    const auto deadline = std::chrono::steady_clock::now() + shutdownFlush;
    while (clientOpen_ && std::chrono::steady_clock::now() < deadline) {
        io_->restart();
        io_->run_one_for(std::chrono::milliseconds(10));
    }
}

QString RouterLink::serial() const
{
    return serial_;
}

QString RouterLink::state() const
{
    return QString::fromLatin1(state_);
}

quint16 RouterLink::discoveryPort() const
{
    return discovery_->localPort();
}

bool RouterLink::discoveryListening() const
{
    return discovery_->isListening();
}

void RouterLink::setAnswerDeadlines(const AnswerDeadlines& deadlines)
{
    awaited_.setDeadlines(deadlines);
}

AnswerDeadlines RouterLink::answerDeadlines() const
{
    return awaited_.deadlines();
}

void RouterLink::setCertificateCheck(kesp::connect::ConfigurationClient::CertificateCheck check)
{
    certificateCheck_ = std::move(check);
}

QString RouterLink::peerCertificateFingerprint() const
{
    return client_ && state_ == Connected ? text(client_->peerCertificateFingerprint()) : QString();
}

bool RouterLink::discover()
{
    if (state_ != Idle || !discovery_)
        return false;
    discovery_->start();
    io_->restart();
    pump_->busy();
    setState(Discovering);
    return true;
}

bool RouterLink::connect(const QString& uri)
{
    if (uri.isEmpty() || (state_ != Discovering && state_ != Idle))
        return false;
    if (state_ == Discovering)
        discovery_->stop();

    if (client_)
        client_->setObserver(nullptr);
    client_.reset();
    awaited_.clear();
    ++clientGeneration_;
    io_->restart();
    pump_->busy();
    try {
        client_ = std::make_unique<kesp::connect::ConfigurationClient>(uri.toStdString(), *io_, certificateCheck_);
    } catch (const std::exception& error) {
        qCWarning(lcSession) << "cannot connect to" << uri << ":" << error.what();
        listenAgain();
        return false;
    }
    client_->setObserver(this);
    clientOpen_ = true;
    if (!client_->connect()) {
        clientOpen_ = false;
        client_->setObserver(nullptr);
        client_.reset();
        listenAgain();
        return false;
    }
    setState(Connecting);
    return true;
}

void RouterLink::listenAgain()
{
    // Discovery was stopped for the attempt; without it the program would never hear a
    // router again, since nothing reports "Idle" for an attempt that never started.
    discovery_->start();
    setState(Discovering);
}

void RouterLink::disconnect()
{
    if (client_ && (state_ == Connecting || state_ == Connected)) {
        client_->close();
        pump_->busy();
    }
}

void RouterLink::endConfiguration()
{
    if (state_ != Connected || !client_)
        return;
    // The client starts the closing handshake only once LCFG has left.
    client_->sendRequest(kesp::connect::primitive::LCFG, kesp::connect::correlation::LCFG, {});
    client_->close();
    pump_->busy();
}

bool RouterLink::sendRequest(int primitive, int correlationNumber, const QString& payload)
{
    if (state_ != Connected || !client_)
        return false;
    pump_->busy();
    const auto request = static_cast<std::uint32_t>(primitive);
    const auto number = static_cast<std::uint32_t>(correlationNumber);
    if (!client_->sendRequest(request, number, payload.toUtf8().toStdString()))
        return false;
    awaited_.sent(request, number, std::chrono::steady_clock::now());
    return true;
}

void RouterLink::afterTick()
{
    reportUploadProgress();
    checkAnswerDeadlines();
}

void RouterLink::checkAnswerDeadlines()
{
    if (state_ != Connected || !clientOpen_)
        return;
    const std::uint32_t request = awaited_.firstLate(std::chrono::steady_clock::now());
    if (request == 0)
        return;
    awaited_.clear();
    // Debug only: the receiver of linkProblem tells the user, and kesp-cli's stderr
    // carries one line per failure.
    qCDebug(lcSession).noquote() << "no answer to" << QString::fromStdString(kesp::connect::primitiveName(request))
                                      << "in time; ending the configuration";
    Event event(Event::Problem, clientGeneration_);
    event.problem = LinkProblem::Kind::NoAnswer;
    event.primitive = request;
    record(std::move(event));
    // A router that stopped answering is left as the user would leave it; an upload
    // waiting for its result fails when the connection has ended.
    endConfiguration();
}

void RouterLink::onDeviceDetected(kesp::connect::ConfigurationDiscovery&,
                                  const kesp::connect::ConfigurationDiscovery::Device& device)
{
    Event event(Event::DeviceDetected);
    event.device = std::make_shared<RecordedDevice>(device);
    record(std::move(event));
}

void RouterLink::onConnected(kesp::connect::ConfigurationClient&)
{
    record(Event(Event::Connected, clientGeneration_));
}

void RouterLink::onDisconnected(kesp::connect::ConfigurationClient& ended)
{
    // Each client reports at most one opening and one end.
    ended.setObserver(nullptr);
    clientOpen_ = false;
    Event event(Event::Disconnected, clientGeneration_);
    event.failure = ended.failure();
    record(std::move(event));
}

void RouterLink::onResponseReceived(kesp::connect::ConfigurationClient&, std::uint32_t primitive,
                                    std::uint32_t correlationNumber, std::uint16_t status, std::string_view payload)
{
    // What nobody waits for is dropped here, before it is copied or queued: an
    // unsolicited SGRS must never overwrite the user's edits, and a router flooding us
    // cannot fill the queue.
    if (!awaited_.take(primitive, correlationNumber)) {
        qCDebug(lcSession).noquote() << "dropped an answer nobody waits for:"
                                          << QString::fromStdString(kesp::connect::primitiveName(primitive))
                                          << "correlation" << correlationNumber << "status" << status;
        return;
    }
    Event event(Event::Response, clientGeneration_);
    event.primitive = primitive;
    event.correlationNumber = correlationNumber;
    event.status = status;
    event.payload = QString::fromUtf8(payload.data(), static_cast<int>(payload.size()));
    record(std::move(event));
}

void RouterLink::record(Event event)
{
    events_.push_back(std::move(event));
    if (deliveryPosted_)
        return;
    deliveryPosted_ = true;
    // Delivered from the event loop, not from inside the pump's timer event: Qt does
    // not fire a timer again while its own event is still being handled, so a modal
    // dialog opened by a receiver would otherwise stop the link.
    QMetaObject::invokeMethod(this, [this] { deliverEvents(); }, Qt::QueuedConnection);
}

void RouterLink::deliverEvents()
{
    deliveryPosted_ = false;
    // A receiver's modal dialog runs a nested loop that may deliver later events meanwhile.
    while (!events_.empty()) {
        const Event event = std::move(events_.front());
        events_.pop_front();
        deliver(event);
    }
}

void RouterLink::deliver(const Event& event)
{
    if (event.kind == Event::DeviceDetected) {
        // Only the first device heard is configured: reports that waited while a
        // receiver connected to an earlier one are dropped.
        if (state_ != Discovering)
            return;
        const QString serialNumber = text(event.device->serialNumber());
        if (!serial_.isEmpty() && serial_ != serialNumber)
            return;
        const QVariantMap data{{"model", text(event.device->model())},
                               {"firmwareRevision", text(event.device->firmwareRevision())},
                               {"serialNumber", serialNumber},
                               {"uri", text(event.device->uri())}};
        emit configurableDeviceDetected(*event.device);
        emit configurableObjectDetected(data);
        return;
    }

    if (event.generation != clientGeneration_)
        return; // a client that has since been replaced

    switch (event.kind) {
    case Event::Connected:
        setState(Connected);
        break;
    case Event::Disconnected:
        upload_.linkEnded();
        awaited_.clear();
        // An attempt that failed says why; one that opened, or that we gave up, does not.
        if (event.failure != kesp::connect::ConfigurationClient::Failure::None) {
            qCDebug(lcSession) << "connection attempt failed:" << LinkProblem::failedAttempt(problemOf(event.failure)).text();
            emit linkProblem(problemOf(event.failure), 0);
        }
        setState(Idle);
        // An upload still waiting for its answer has failed; its dialog must not stay open.
        if (Finished finished = upload_.takeFinished())
            finished(false);
        break;
    case Event::Response:
        if (event.primitive == kesp::connect::primitive::FURS) {
            handleFirmwareResult(event.status);
            break;
        }
        emit responseReceived(static_cast<int>(event.primitive), static_cast<int>(event.correlationNumber),
                              event.status, event.payload);
        break;
    case Event::Problem:
        emit linkProblem(event.problem, static_cast<int>(event.primitive));
        break;
    case Event::DeviceDetected:
        break;
    }
}

void RouterLink::setState(const char* state)
{
    if (state == state_)
        return;
    state_ = state;
    qCDebug(lcSession) << "state" << state;
    emit stateChanged(QString::fromLatin1(state));
}
