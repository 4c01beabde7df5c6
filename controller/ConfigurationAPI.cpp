#include "ConfigurationAPI.h"

#include "ConnectionState.h"
#include "ControllerLog.h"

#include <model/FirmwareImage.h>

#include <connect/Framing.h>

#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif


namespace {

// State names are compared by identity, never by content.
const char* const Idle = ConnectionState::idle;
const char* const Discovering = ConnectionState::discovering;
const char* const Connecting = ConnectionState::connecting;
const char* const Connected = ConnectionState::connected;

// Polling the io_context never blocks the GUI thread; running it for a slice from a
// 0 ms timer would spin a whole core. While handlers run (an upload, answers) it is
// polled often; after a quiet while less often, since each wake-up costs: measured
// about 0.9 % of a core at 5 ms. An operation of ours makes it busy again at once.
constexpr int busyPumpIntervalMs = 5;
constexpr int quietPumpIntervalMs = 25;
constexpr int quietAfterIdlePolls = 40;
// The longest the GUI thread waits for the socket in one tick while an image leaves
// or its result is awaited.
constexpr std::chrono::milliseconds uploadSlice{10};
// Otherwise each tick runs ready handlers for at most this long. A router that sends
// faster than we read always has another handler ready; without a bound the window
// would never repaint, the answer deadlines would never be checked and Ctrl-C would
// not reach kesp-cli. A few ms keep the window smooth and still read megabytes a tick.
constexpr std::chrono::milliseconds pumpSlice{4};
// ... and stops early once this many events wait for delivery, so what a tick reads is
// handed on before more is read. Only device reports and awaited answers are queued,
// so the queue holds at most this many reports of up to 256 bytes besides the answers.
constexpr std::size_t maxQueuedEvents = 256;

// Closing the program must still deliver what it queued last (LCFG, the close frame):
// nothing runs the io_context after the controller is gone.
constexpr std::chrono::milliseconds shutdownFlush{1000};

// Touching one byte in each page of a mapped file brings all of it in.
constexpr qint64 pageSize = 4096;

// Maps in every page of a mapped file, reading it from the disk where needed.
void bringIn(const uchar* mapped, qint64 size)
{
#if defined(MADV_POPULATE_READ)
    // One call does it; faulting the pages in one by one costs more.
    if (madvise(const_cast<uchar*>(mapped), static_cast<std::size_t>(size), MADV_POPULATE_READ) == 0)
        return;
#endif
    const auto* pages = static_cast<const volatile uchar*>(mapped);
    for (qint64 at = 0; at < size; at += pageSize)
        (void)pages[at];
}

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

ConfigurationAPI::LinkProblem problemOf(kesp::connect::ConfigurationClient::Failure failure)
{
    using Failure = kesp::connect::ConfigurationClient::Failure;
    using LinkProblem = ConfigurationAPI::LinkProblem;
    switch (failure) {
    case Failure::OutdatedTls:
        return LinkProblem::OutdatedTls;
    case Failure::Refused:
        return LinkProblem::ConnectionRefused;
    case Failure::Unreachable:
        return LinkProblem::NotReachable;
    case Failure::CertificateRefused:
        return LinkProblem::CertificateRefused;
    case Failure::None:
    case Failure::Other:
        break;
    }
    return LinkProblem::ConnectionFailed;
}

} // namespace

struct ConfigurationAPI::Event
{
    enum Kind { DeviceDetected, Connected, Disconnected, Response, Problem };

    explicit Event(Kind kind, quint64 generation = 0) : kind(kind), generation(generation) {}

    Kind kind;
    quint64 generation = 0;
    std::shared_ptr<RecordedDevice> device;
    std::uint32_t primitive = 0;
    std::uint32_t correlationNumber = 0;
    std::uint16_t status = 0;
    // Decoded once, as it is read: a router may send megabytes.
    QString payload;
    // Disconnected: why the attempt failed; Problem: what went wrong.
    kesp::connect::ConfigurationClient::Failure failure = kesp::connect::ConfigurationClient::Failure::None;
    LinkProblem problem = LinkProblem::ConnectionFailed;
};

ConfigurationAPI::ConfigurationAPI(QWidget* dialogParent, const QString& serial, quint16 discoveryPort,
                                   const AnswerDeadlines& deadlines)
    : state_(Discovering)
    , serial_(serial)
    , dialogParent(dialogParent)
    , deadlines_(deadlines)
{
    qRegisterMetaType<ConfigurationAPI::LinkProblem>();
    installConnectLogSink();
    discovery = std::make_unique<kesp::connect::ConfigurationDiscovery>(ioService, discoveryPort);
    discovery->setObserver(this);
    discovery->start();
    pumpTimer = startTimer(busyPumpIntervalMs, Qt::CoarseTimer);
    pumpIntervalMs = busyPumpIntervalMs;
}

ConfigurationAPI::~ConfigurationAPI()
{
    discovery->setObserver(nullptr);
    discovery->stop();
    discovery.reset();
    if (client) {
        client->close();
        flushBeforeShutdown();
        client->setObserver(nullptr);
        client.reset();
    }
    delete progressDialog.data();
    pendingFinished = nullptr;
}

void ConfigurationAPI::flushBeforeShutdown()
{
    // Runs until the client reports its end: its close frame and what was queued
    // before it have left then. A client that already ended has nothing left to send.
    const auto deadline = std::chrono::steady_clock::now() + shutdownFlush;
    while (clientOpen && std::chrono::steady_clock::now() < deadline) {
        ioService.restart();
        ioService.run_one_for(std::chrono::milliseconds(10));
    }
}

QString ConfigurationAPI::serial() const
{
    return serial_;
}

QString ConfigurationAPI::state() const
{
    return QString::fromLatin1(state_);
}

quint16 ConfigurationAPI::discoveryPort() const
{
    return discovery->localPort();
}

void ConfigurationAPI::setAnswerDeadlines(const AnswerDeadlines& deadlines)
{
    deadlines_ = deadlines;
}

AnswerDeadlines ConfigurationAPI::answerDeadlines() const
{
    return deadlines_;
}

void ConfigurationAPI::setCertificateCheck(kesp::connect::ConfigurationClient::CertificateCheck check)
{
    certificateCheck = std::move(check);
}

QString ConfigurationAPI::peerCertificateFingerprint() const
{
    return client && state_ == Connected ? text(client->peerCertificateFingerprint()) : QString();
}

bool ConfigurationAPI::discover()
{
    if (state_ != Idle || !discovery)
        return false;
    discovery->start();
    ioService.restart();
    pumpBusy();
    setState(Discovering);
    return true;
}

bool ConfigurationAPI::connect(const QString& uri)
{
    if (uri.isEmpty() || (state_ != Discovering && state_ != Idle))
        return false;
    if (state_ == Discovering)
        discovery->stop();

    if (client)
        client->setObserver(nullptr);
    client.reset();
    awaited.clear();
    ++clientGeneration;
    ioService.restart();
    pumpBusy();
    try {
        client = std::make_unique<kesp::connect::ConfigurationClient>(uri.toStdString(), ioService, certificateCheck);
    } catch (const std::exception& error) {
        qCWarning(kespController) << "cannot connect to" << uri << ":" << error.what();
        listenAgain();
        return false;
    }
    client->setObserver(this);
    clientOpen = true;
    if (!client->connect()) {
        clientOpen = false;
        client->setObserver(nullptr);
        client.reset();
        listenAgain();
        return false;
    }
    setState(Connecting);
    return true;
}

void ConfigurationAPI::listenAgain()
{
    // Discovery was stopped for the attempt; without it the window would never hear a
    // router again, since nothing reports "Idle" for an attempt that never started.
    discovery->start();
    setState(Discovering);
}

void ConfigurationAPI::disconnect()
{
    if (client && (state_ == Connecting || state_ == Connected)) {
        client->close();
        pumpBusy();
    }
}

void ConfigurationAPI::endConfiguration()
{
    if (state_ != Connected || !client)
        return;
    // The client starts the closing handshake only once LCFG has left.
    client->sendRequest(kesp::connect::primitive::LCFG, kesp::connect::correlation::LCFG, {});
    client->close();
    pumpBusy();
}

bool ConfigurationAPI::sendRequest(int primitive, int correlationNumber, const QString& payload)
{
    if (state_ != Connected || !client)
        return false;
    pumpBusy();
    const auto request = static_cast<std::uint32_t>(primitive);
    const auto number = static_cast<std::uint32_t>(correlationNumber);
    if (!client->sendRequest(request, number, payload.toUtf8().toStdString()))
        return false;
    if (const std::uint32_t answer = kesp::connect::answerTo(request))
        awaited.push_back({answer, number, request, std::chrono::steady_clock::now() + deadlines_.forRequest(request)});
    return true;
}

void ConfigurationAPI::timerEvent(QTimerEvent*)
{
    ioService.restart();
    if (uploadMessage != 0 || pendingFinished) {
        const bool stillWorking = waitForSocket();
        reportUploadProgress();
        setPumpInterval(stillWorking && (uploadMessage != 0 || pendingFinished) ? 0 : busyPumpIntervalMs);
        checkAnswerDeadlines();
        return;
    }
    if (runSlice() > 0)
        pumpBusy();
    else if (++idlePolls == quietAfterIdlePolls)
        setPumpInterval(quietPumpIntervalMs);
    reportUploadProgress();
    checkAnswerDeadlines();
}

bool ConfigurationAPI::waitForSocket()
{
    // While an image leaves and its result is awaited, each tick waits for the socket
    // instead of polling it: between polls a few ms apart the socket would drain and
    // stand idle, which cost a third of the throughput. The tick ends as soon as it has
    // queued an event, so the router's result does not sit out the slice; the GUI gets
    // its turn between ticks.
    const auto end = std::chrono::steady_clock::now() + uploadSlice;
    const std::size_t queued = events.size();
    while (events.size() == queued && ioService.run_one_until(end) > 0) {
    }
    // Out of work (the link has ended): there is nothing to wait for, and a 0 ms timer
    // would spin.
    return !ioService.stopped();
}

std::size_t ConfigurationAPI::runSlice()
{
    const auto end = std::chrono::steady_clock::now() + pumpSlice;
    std::size_t ran = 0;
    while (ioService.poll_one() > 0) {
        ++ran;
        if (events.size() >= maxQueuedEvents || std::chrono::steady_clock::now() >= end)
            break;
    }
    return ran;
}

void ConfigurationAPI::checkAnswerDeadlines()
{
    if (awaited.empty() || state_ != Connected || !clientOpen)
        return;
    const auto now = std::chrono::steady_clock::now();
    // While an image is on its way or being checked, the router may leave the status
    // polls unanswered; only the firmware result's own deadline counts then.
    const bool uploadWaits = bool(pendingFinished);
    const auto late = std::find_if(awaited.begin(), awaited.end(), [&](const Awaited& wait) {
        return wait.due <= now && (!uploadWaits || wait.request == kesp::connect::primitive::FURQ);
    });
    if (late == awaited.end())
        return;
    const std::uint32_t request = late->request;
    awaited.clear();
    // Debug only: the receiver of linkProblem tells the user, and kesp-cli's stderr
    // carries one line per failure.
    qCDebug(kespController).noquote() << "no answer to" << QString::fromStdString(kesp::connect::primitiveName(request))
                                        << "in time; ending the configuration";
    Event event(Event::Problem, clientGeneration);
    event.problem = LinkProblem::NoAnswer;
    event.primitive = request;
    record(std::move(event));
    // A router that stopped answering is left as the user would leave it; an upload
    // waiting for its result fails when the connection has ended.
    endConfiguration();
}

bool ConfigurationAPI::awaitedAnswer(std::uint32_t primitive, std::uint32_t correlationNumber)
{
    // The oldest request of the kind is the one answered: the router answers in order.
    const auto wait = std::find_if(awaited.begin(), awaited.end(), [&](const Awaited& entry) {
        return entry.answer == primitive
            && (entry.correlationNumber == correlationNumber || primitive == kesp::connect::primitive::FURS);
    });
    if (wait == awaited.end())
        return false;
    awaited.erase(wait);
    return true;
}

void ConfigurationAPI::reportUploadProgress()
{
    if (uploadMessage == 0 || !client || !clientOpen)
        return;
    const auto progress = client->sendProgress();
    std::uint64_t sent = 0;
    if (progress.message == uploadMessage)
        sent = progress.sent;
    else if (progress.message == 0 || progress.message > uploadMessage)
        sent = uploadSize; // written in full, and what was queued after it as well
    if (sent == uploadReported)
        return;
    uploadReported = sent;
    if (sent == uploadSize) {
        uploadMessage = 0;
        // The router checks the image before it answers; the wait starts now.
        awaited.push_back({kesp::connect::primitive::FURS, kesp::connect::correlation::FURQ,
                           kesp::connect::primitive::FURQ,
                           std::chrono::steady_clock::now() + deadlines_.forRequest(kesp::connect::primitive::FURQ)});
    }
    emit firmwareUploadProgress(static_cast<qint64>(sent), static_cast<qint64>(uploadSize));
}

void ConfigurationAPI::pumpBusy()
{
    idlePolls = 0;
    setPumpInterval(busyPumpIntervalMs);
}

void ConfigurationAPI::setPumpInterval(int ms)
{
    if (ms == pumpIntervalMs)
        return;
    killTimer(pumpTimer);
    pumpTimer = startTimer(ms, Qt::CoarseTimer);
    pumpIntervalMs = ms;
}

void ConfigurationAPI::onDeviceDetected(kesp::connect::ConfigurationDiscovery&,
                                        const kesp::connect::ConfigurationDiscovery::Device& device)
{
    Event event(Event::DeviceDetected);
    event.device = std::make_shared<RecordedDevice>(device);
    record(std::move(event));
}

void ConfigurationAPI::onConnected(kesp::connect::ConfigurationClient&)
{
    record(Event(Event::Connected, clientGeneration));
}

void ConfigurationAPI::onDisconnected(kesp::connect::ConfigurationClient& ended)
{
    // Each client reports at most one opening and one end.
    ended.setObserver(nullptr);
    clientOpen = false;
    awaited.clear();
    Event event(Event::Disconnected, clientGeneration);
    event.failure = ended.failure();
    record(std::move(event));
}

void ConfigurationAPI::onResponseReceived(kesp::connect::ConfigurationClient&, std::uint32_t primitive,
                                          std::uint32_t correlationNumber, std::uint16_t status,
                                          std::string_view payload)
{
    // What nobody waits for is dropped here, before it is copied or queued: an
    // unsolicited SGRS must never overwrite the user's edits, and a router flooding us
    // cannot fill the queue. A FURS counts while an upload waits for it, even before the
    // image has left in full and its deadline began; taking it ends that deadline too.
    bool awaitedNow = awaitedAnswer(primitive, correlationNumber);
    if (primitive == kesp::connect::primitive::FURS)
        awaitedNow = bool(pendingFinished);
    if (!awaitedNow) {
        qCDebug(kespController).noquote() << "dropped an answer nobody waits for:"
                                          << QString::fromStdString(kesp::connect::primitiveName(primitive))
                                          << "correlation" << correlationNumber << "status" << status;
        return;
    }
    Event event(Event::Response, clientGeneration);
    event.primitive = primitive;
    event.correlationNumber = correlationNumber;
    event.status = status;
    event.payload = QString::fromUtf8(payload.data(), static_cast<int>(payload.size()));
    record(std::move(event));
}

void ConfigurationAPI::record(Event event)
{
    events.push_back(std::move(event));
    if (deliveryPosted)
        return;
    deliveryPosted = true;
    // Delivered from the event loop, not from inside the pump's timer event: Qt does
    // not fire a timer again while its own event is still being handled, so a modal
    // dialog opened by a receiver would otherwise stop the link.
    QMetaObject::invokeMethod(this, [this] { deliverEvents(); }, Qt::QueuedConnection);
}

void ConfigurationAPI::deliverEvents()
{
    deliveryPosted = false;
    // A receiver's modal dialog runs a nested loop that may deliver later events meanwhile.
    while (!events.empty()) {
        const Event event = std::move(events.front());
        events.pop_front();
        deliver(event);
    }
}

void ConfigurationAPI::deliver(const Event& event)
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

    if (event.generation != clientGeneration)
        return; // a client that has since been replaced

    switch (event.kind) {
    case Event::Connected:
        setState(Connected);
        break;
    case Event::Disconnected:
        uploadMessage = 0;
        awaited.clear();
        // An attempt that failed says why; one that opened, or that we gave up, does not.
        if (event.failure != kesp::connect::ConfigurationClient::Failure::None) {
            qCDebug(kespController) << "connection attempt failed:" << problemOf(event.failure);
            emit linkProblem(problemOf(event.failure), 0);
        }
        setState(Idle);
        // An upload still waiting for its answer has failed; its dialog must not stay open.
        if (Finished finished = std::exchange(pendingFinished, nullptr))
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

void ConfigurationAPI::setState(const char* state)
{
    if (state == state_)
        return;
    state_ = state;
    qCDebug(kespController) << "state" << state;
    emit stateChanged(QString::fromLatin1(state));
}

void ConfigurationAPI::handleFirmwareResult(std::uint16_t status)
{
    // The device restarts to install the image; the connection ends after every answer.
    if (client)
        client->close();
    const bool ok = status == 0;
    qCInfo(kespController) << "firmware upload answered with status" << status;
    if (Finished finished = std::exchange(pendingFinished, nullptr))
        finished(ok);
}

void ConfigurationAPI::updateFirmware()
{
    Started started = [this] {
        if (!progressDialog) {
            progressDialog = new QProgressDialog(dialogParent);
            progressDialog->setWindowModality(Qt::ApplicationModal);
            progressDialog->setMinimumWidth(400);
            progressDialog->setRange(0, 0);
            progressDialog->setWindowTitle(tr("Firmware aktualisieren"));
            progressDialog->setCancelButton(nullptr);
        }
        progressDialog->setLabelText(tr("Lade Firmware auf das KESP Rovured..."));
        progressDialog->show();
    };
    Finished finished = [this](bool ok) {
        if (progressDialog) {
            progressDialog->hide();
            delete progressDialog.data();
        }
        if (ok)
            QMessageBox::information(dialogParent, tr("Firmware aktualisieren"),
                                     tr("Die Firmware wurde erfolgreich auf das KESP Rovured M übertragen.\n"
                                        "Das Gerät installiert das Update und startet danach neu.\n\n"
                                        "Stromzufuhr während des Vorgangs nicht Trennen!"));
        else
            QMessageBox::critical(dialogParent, tr("Firmware aktualisieren"),
                                  firmwareImageProblem_ == FirmwareImage::Problem::None
                                      ? tr("Die Firmware konnte nicht aktualisiert werden.")
                                      : tr("Die Firmware konnte nicht aktualisiert werden.") + QLatin1String("\n\n")
                                            + FirmwareImage::describe(firmwareImageProblem_));
    };
    updateFirmware(std::move(started), std::move(finished));
}

void ConfigurationAPI::updateFirmware(Started started, Finished finished)
{
    // The button that leads here lives on the editor page, which shows only while
    // connected; should the link end first, nothing is read and nothing sent.
    if (state_ != Connected) {
        finished(false);
        return;
    }
    const QString fileName = QFileDialog::getOpenFileName(nullptr, tr("Firmware-Datei wählen"), QString(),
                                                          tr("KESP Rovured Firmware-Dateien (*.qzw)"));
    if (fileName.isEmpty())
        return;
    uploadFirmware(fileName, std::move(started), std::move(finished));
}

FirmwareImage::Problem ConfigurationAPI::firmwareImageProblem() const
{
    return firmwareImageProblem_;
}

bool ConfigurationAPI::uploadFirmware(const QString& fileName, Started started, Finished finished)
{
    firmwareImageProblem_ = FirmwareImage::Problem::None;
    if (state_ != Connected || !client) {
        finished(false);
        return true;
    }
    auto file = std::make_shared<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly)) {
        qCWarning(kespController) << "cannot open firmware image" << fileName << ":" << file->errorString();
        return false;
    }

    // The image goes out straight from the file's pages: mapped, not read into memory
    // of our own, it costs neither a copy nor fresh zeroed pages, which together took
    // more CPU than TLS itself. A file that cannot be mapped is read behind room for the
    // message header instead. Either way this runs on a thread of its own, which also
    // brings every mapped page in, so the sending GUI thread never waits for the disk;
    // the event loop keeps the link alive meanwhile and user input waits.
    // The image is checked whole on the same thread (two CRC-32 over up to a few MB):
    // header, data and length exactly as kesp-cli checks them, so a truncated or
    // damaged download never reaches the router.
    const qint64 fileSize = file->size();
    const uchar* mapped = fileSize > 0 ? file->map(0, fileSize) : nullptr;
    std::string message;
    std::atomic<bool> readOk{false};
    FirmwareImage::Problem problem = FirmwareImage::Problem::NotAnImage;
    QEventLoop waitForRead;
    std::thread reader([&] {
        try {
            const char* image = nullptr;
            qint64 size = -1;
            if (mapped) {
                bringIn(mapped, fileSize);
                image = reinterpret_cast<const char*>(mapped);
                size = fileSize;
            } else {
                message.resize(kesp::connect::headerSize + static_cast<std::size_t>(fileSize));
                size = file->read(message.data() + kesp::connect::headerSize, fileSize);
                message.resize(kesp::connect::headerSize + static_cast<std::size_t>(std::max<qint64>(size, 0)));
                image = message.data() + kesp::connect::headerSize;
            }
            readOk = size >= 0;
            // A firmware image is a few MB; what a QByteArray cannot even hold is no image.
            if (readOk)
                problem = size > std::numeric_limits<int>::max()
                    ? FirmwareImage::Problem::WrongLength
                    : FirmwareImage(QByteArray::fromRawData(image, int(size))).problem();
        } catch (const std::bad_alloc&) {
            readOk = false;
        }
        QMetaObject::invokeMethod(&waitForRead, "quit", Qt::QueuedConnection);
    });
    waitForRead.exec(QEventLoop::ExcludeUserInputEvents);
    reader.join();

    const char* image = mapped ? reinterpret_cast<const char*>(mapped) : message.data() + kesp::connect::headerSize;
    const std::size_t imageSize = mapped ? static_cast<std::size_t>(fileSize)
                                         : message.size() - std::min(message.size(), kesp::connect::headerSize);
    // A file that could not be read is no verdict on the image.
    firmwareImageProblem_ = readOk ? problem : FirmwareImage::Problem::None;
    if (!readOk || problem != FirmwareImage::Problem::None) {
        qCWarning(kespController) << "not a usable firmware image:" << fileName << int(problem);
        finished(false);
        return true;
    }
    // The link may have ended while the file was read.
    if (state_ != Connected || !client) {
        finished(false);
        return true;
    }

    pendingFinished = std::move(finished);
    pumpBusy();
    if (started)
        started();
    client->keepAlive(kesp::connect::firmwareKeepAliveIntervalMs);
    qCInfo(kespController) << "uploading firmware image of" << imageSize << "bytes";
    uploadSize = kesp::connect::headerSize + imageSize;
    bool queued = false;
    if (mapped) {
        // The client keeps the file, and with it the mapping, until the image has left.
        queued = client->sendRequest(kesp::connect::primitive::FURQ, kesp::connect::correlation::FURQ,
                                     std::string_view(image, imageSize), std::move(file));
    } else {
        kesp::connect::writeHeader(message.data(), kesp::connect::primitive::FURQ, kesp::connect::correlation::FURQ);
        queued = client->sendFramed(std::move(message));
    }
    if (queued) {
        uploadMessage = client->messagesQueued();
        uploadReported = 0;
        setPumpInterval(0);
        emit firmwareUploadProgress(0, static_cast<qint64>(uploadSize));
    }
    return true;
}
