#pragma once

#include "AnswerDeadlines.h"
#include "AwaitedAnswers.h"
#include "FirmwareUpload.h"
#include "LinkProblem.h"

#include <connect/ConfigurableDevice.h>
#include <connect/ConfigurationClient.h>
#include <connect/ConfigurationDiscovery.h>
#include <connect/Protocol.h>

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>

class LinkPump;

namespace boost::asio {
class io_context;
}

Q_DECLARE_INTERFACE(kesp::connect::ConfigurationDiscovery::Observer, "kesp::connect::ConfigurationDiscovery::Observer")
Q_DECLARE_INTERFACE(kesp::connect::ConfigurationClient::Observer, "kesp::connect::ConfigurationClient::Observer")

// The link to the routers, for a program with one Qt thread: it owns the io_context,
// the discovery and the client of the current connection, keeps the connection state
// and reports devices, state changes and answers as Qt signals.
//
// The link's handlers only record what happened; the signals are emitted afterwards
// from the Qt event loop, in the order the events happened. So a receiver may open a
// modal dialog from any signal and the link keeps running meanwhile: keep-alives keep
// leaving and further answers keep being delivered.
//
// It also keeps the requests it sent that wait for an answer (AwaitedAnswers). Only an
// answer awaited is delivered (an unsolicited one, or one with a foreign correlation
// number, is dropped), and a request unanswered for longer than its deadline ends the
// configuration with linkProblem.
class RouterLink : public QObject,
                   public kesp::connect::ConfigurationDiscovery::Observer,
                   public kesp::connect::ConfigurationClient::Observer
{
    Q_OBJECT
    Q_INTERFACES(kesp::connect::ConfigurationDiscovery::Observer kesp::connect::ConfigurationClient::Observer)
    Q_PROPERTY(QString serial READ serial CONSTANT)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)

public:
    using Started = std::function<void()>;
    using Finished = std::function<void(bool ok)>;

    // A serial number limits the reported devices to that one; tests listen on another
    // port (0 picks a free one) and shorten the deadlines.
    explicit RouterLink(const QString& serial = {}, quint16 discoveryPort = kesp::connect::devicePort,
                        const AnswerDeadlines& deadlines = {}, QObject* parent = nullptr);
    ~RouterLink() override;

    // Requests sent from now on wait this long for their answers.
    void setAnswerDeadlines(const AnswerDeadlines& deadlines);
    AnswerDeadlines answerDeadlines() const;

    QString serial() const;
    QString state() const;
    // The port discovery listens on; devices are reached on the port they announced to.
    quint16 discoveryPort() const;
    // Discovery opened its socket (or has it open now).
    bool discoveryListening() const;

    // Clients made from now on accept only a device whose certificate it approves.
    void setCertificateCheck(kesp::connect::ConfigurationClient::CertificateCheck check);
    // The connected device's certificate fingerprint; empty while not connected.
    QString peerCertificateFingerprint() const;

    Q_INVOKABLE bool discover();
    Q_INVOKABLE bool connect(const QString& uri);
    Q_INVOKABLE void disconnect();
    // Leaves the configuration: LCFG, and the close frame right after it has left.
    // Nothing while not connected.
    Q_INVOKABLE void endConfiguration();
    // SGRQ, STRQ and SSCQ then wait for their answer (SGRS, STRS, SSCS with the same
    // correlation number) until the deadline of their kind.
    Q_INVOKABLE bool sendRequest(int primitive, int correlationNumber, const QString& payload);

    // Uploads an image read and checked (FirmwareImageFile): started runs when it
    // leaves, finished with the device's answer, or with false at once for an image
    // that is not sound or when no device is connected.
    void uploadFirmware(std::shared_ptr<FirmwareImageFile> image, Started started, Finished finished);

signals:
    void stateChanged(const QString& state);
    void configurableDeviceDetected(const kesp::connect::ConfigurableDevice& device);
    void configurableObjectDetected(const QVariantMap& data);
    void responseReceived(int primitive, int correlationNumber, int status, const QString& payload);
    // How much of the firmware image has been handed to TLS, in bytes of the FURQ
    // message; emitted as it moves on, last with sent == total. The device answers
    // only once it has checked all of it.
    void firmwareUploadProgress(qint64 sent, qint64 total);
    // The link gave up on the router: an answer did not come in time (the
    // configuration has then been ended as endConfiguration does, and an upload waiting
    // for its result fails), or a connection attempt failed; the state goes on to
    // "Idle" either way. kind is NoAnswer or a failed attempt's; detail is the
    // unanswered request's primitive, 0 otherwise.
    void linkProblem(LinkProblem::Kind kind, int detail);

private:
    struct Event;

    void onDeviceDetected(kesp::connect::ConfigurationDiscovery& discovery,
                          const kesp::connect::ConfigurationDiscovery::Device& device) override;
    void onConnected(kesp::connect::ConfigurationClient& client) override;
    void onDisconnected(kesp::connect::ConfigurationClient& client) override;
    void onResponseReceived(kesp::connect::ConfigurationClient& client, std::uint32_t primitive,
                            std::uint32_t correlationNumber, std::uint16_t status,
                            std::string_view payload) override;

    void record(Event event);
    void deliverEvents();
    void deliver(const Event& event);
    void setState(const char* state);
    void handleFirmwareResult(std::uint16_t status);
    void afterTick();
    void reportUploadProgress();
    void checkAnswerDeadlines();
    void flushBeforeShutdown();
    void listenAgain();

    const char* state_;
    std::unique_ptr<boost::asio::io_context> io_;
    std::unique_ptr<LinkPump> pump_;
    std::unique_ptr<kesp::connect::ConfigurationDiscovery> discovery_;
    std::unique_ptr<kesp::connect::ConfigurationClient> client_;
    QString serial_;
    AwaitedAnswers awaited_;
    FirmwareUpload upload_;
    kesp::connect::ConfigurationClient::CertificateCheck certificateCheck_;
    // Tells the events of the current client from those of an earlier one.
    quint64 clientGeneration_ = 0;
    // The current client has not reported its end yet.
    bool clientOpen_ = false;
    std::deque<Event> events_;
    bool deliveryPosted_ = false;
};
