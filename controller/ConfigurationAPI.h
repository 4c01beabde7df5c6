#pragma once

#include "AnswerDeadlines.h"

#include <connect/ConfigurableDevice.h>
#include <connect/ConfigurationClient.h>
#include <connect/ConfigurationDiscovery.h>
#include <connect/Protocol.h>
#include <model/FirmwareImage.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QProgressDialog;
class QWidget;

Q_DECLARE_INTERFACE(kesp::connect::ConfigurationDiscovery::Observer, "kesp::connect::ConfigurationDiscovery::Observer")
Q_DECLARE_INTERFACE(kesp::connect::ConfigurationClient::Observer, "kesp::connect::ConfigurationClient::Observer")

// The one object between the device link and the user interface. It owns the
// io_context, the discovery and the client of the current connection, keeps the
// connection state and reports devices, state changes and answers as Qt signals.
//
// Everything runs on the GUI thread. A short timer polls the io_context; its handlers
// only record what happened, and the signals are emitted afterwards from the Qt event
// loop, in the order the events happened. So a receiver may open a modal dialog from
// any signal and the link keeps running meanwhile: keep-alives keep leaving and further
// answers keep being delivered.
//
// It also keeps the requests it sent that wait for an answer. Only an answer awaited
// is delivered (an unsolicited one, or one with a foreign correlation number, is
// dropped), and a request unanswered for longer than its AnswerDeadlines time ends the
// configuration with linkProblem.
class ConfigurationAPI : public QObject,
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

    // Why the controller gave up on a router.
    enum class LinkProblem {
        NoAnswer,           // a request went unanswered; detail is its primitive (SGRQ, STRQ, SSCQ, FURQ)
        OutdatedTls,        // the attempt failed: the router speaks only an outdated TLS version
        ConnectionRefused,  // the attempt failed: nobody listens, or the WebSocket upgrade was declined
        NotReachable,       // the attempt failed: no route to the router, or it did not answer in time
        CertificateRefused, // the attempt failed: the certificate check refused the router's certificate
        ConnectionFailed,   // the attempt failed for another reason
    };
    Q_ENUM(LinkProblem)

    // The program passes nothing but the dialog parent. A serial number limits the
    // reported devices to that one; tests listen on another port (0 picks a free one)
    // and shorten the deadlines.
    explicit ConfigurationAPI(QWidget* dialogParent = nullptr, const QString& serial = {},
                              quint16 discoveryPort = kesp::connect::devicePort,
                              const AnswerDeadlines& deadlines = {});
    ~ConfigurationAPI() override;

    // Requests sent from now on wait this long for their answers.
    void setAnswerDeadlines(const AnswerDeadlines& deadlines);
    AnswerDeadlines answerDeadlines() const;

    QString serial() const;
    QString state() const;
    // The port discovery listens on; devices are reached on the port they announced to.
    quint16 discoveryPort() const;

    // Clients made from now on accept only a device whose certificate it approves.
    void setCertificateCheck(kesp::connect::ConfigurationClient::CertificateCheck check);
    // The connected device's certificate fingerprint; empty while not connected.
    QString peerCertificateFingerprint() const;

    Q_INVOKABLE bool discover();
    Q_INVOKABLE bool connect(const QString& uri);
    Q_INVOKABLE void disconnect();
    // Leaves the configuration as the window's cancel button does: LCFG, and the close
    // frame right after it has left. Nothing while not connected.
    Q_INVOKABLE void endConfiguration();
    // SGRQ, STRQ and SSCQ then wait for their answer (SGRS, STRS, SSCS with the same
    // correlation number) until the deadline of their kind.
    Q_INVOKABLE bool sendRequest(int primitive, int correlationNumber, const QString& payload);
    // Lets the user choose an image and uploads it, with a busy dialog and message boxes.
    Q_INVOKABLE void updateFirmware();

    // Lets the user choose an image file, then uploadFirmware.
    void updateFirmware(Started started, Finished finished);
    // Uploads the image: started runs when it leaves, finished with the device's answer,
    // or with false at once for a file that is not a sound image (FirmwareImage) or
    // when no device is connected. False (no callback runs) when the file cannot be
    // opened.
    bool uploadFirmware(const QString& fileName, Started started, Finished finished);
    // What was wrong with the image of the last upload; None when it was sound or was
    // not read at all.
    FirmwareImage::Problem firmwareImageProblem() const;

signals:
    void stateChanged(const QString& state);
    void configurableDeviceDetected(const kesp::connect::ConfigurableDevice& device);
    void configurableObjectDetected(const QVariantMap& data);
    void responseReceived(int primitive, int correlationNumber, int status, const QString& payload);
    // How much of the firmware image has been handed to TLS, in bytes of the FURQ
    // message; emitted as it moves on, last with sent == total. The device answers
    // only once it has checked all of it.
    void firmwareUploadProgress(qint64 sent, qint64 total);
    // The controller gave up on the router: an answer did not come in time (the
    // configuration has then been ended as endConfiguration does, and an upload waiting
    // for its result fails), or a connection attempt failed; the state goes on to
    // "Idle" either way. detail is the unanswered request's primitive, 0 otherwise.
    void linkProblem(ConfigurationAPI::LinkProblem problem, int detail);

protected:
    void timerEvent(QTimerEvent* event) override;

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
    void reportUploadProgress();
    void flushBeforeShutdown();
    void listenAgain();
    std::size_t runSlice();
    bool waitForSocket();
    bool awaitedAnswer(std::uint32_t primitive, std::uint32_t correlationNumber);
    void checkAnswerDeadlines();
    void pumpBusy();
    void setPumpInterval(int ms);

    const char* state_;
    boost::asio::io_context ioService;
    std::unique_ptr<kesp::connect::ConfigurationDiscovery> discovery;
    std::unique_ptr<kesp::connect::ConfigurationClient> client;
    QString serial_;
    QWidget* dialogParent;
    QPointer<QProgressDialog> progressDialog;
    Finished pendingFinished;
    FirmwareImage::Problem firmwareImageProblem_ = FirmwareImage::Problem::None;
    // The client's number for the FURQ message on its way, 0 when none is; its size and
    // how much of it was last reported.
    std::uint64_t uploadMessage = 0;
    std::uint64_t uploadSize = 0;
    std::uint64_t uploadReported = 0;

    // A request waiting for its answer: the answer's primitive and correlation number,
    // the request's primitive and when the wait ends. A few at most: the status is
    // asked every 2 s and answered or given up within its deadline.
    struct Awaited
    {
        std::uint32_t answer;
        std::uint32_t correlationNumber;
        std::uint32_t request;
        std::chrono::steady_clock::time_point due;
    };
    AnswerDeadlines deadlines_;
    std::vector<Awaited> awaited;

    kesp::connect::ConfigurationClient::CertificateCheck certificateCheck;
    // Tells the events of the current client from those of an earlier one.
    quint64 clientGeneration = 0;
    // The current client has not reported its end yet.
    bool clientOpen = false;
    std::deque<Event> events;
    bool deliveryPosted = false;
    int pumpTimer = 0;
    int pumpIntervalMs = 0;
    int idlePolls = 0;
};
