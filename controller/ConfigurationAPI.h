#pragma once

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

#include <deque>
#include <functional>
#include <memory>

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

    // The program passes nothing but the dialog parent. A serial number limits the
    // reported devices to that one; tests listen on another port (0 picks a free one).
    explicit ConfigurationAPI(QWidget* dialogParent = nullptr, const QString& serial = {},
                              quint16 discoveryPort = kesp::connect::devicePort);
    ~ConfigurationAPI() override;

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
                            const std::string& payload) override;

    void record(Event event);
    void deliverEvents();
    void deliver(const Event& event);
    void setState(const char* state);
    void handleFirmwareResult(std::uint16_t status);
    void flushBeforeShutdown();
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
