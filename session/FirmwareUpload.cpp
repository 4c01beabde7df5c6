/*
 * Reads a firmware image off the calling thread, queues it to the client as one FURQ message, and
 * turns the client's send progress into reports. readImage comes first, then begin with its result
 * and the callback. After that, progress is polled until it reports sent == total, and
 * takeFinished hands the callback over. message_ holds the client's queue number for the message
 * and is what progress compares the client's state against.
 */
#include "FirmwareUpload.h"

#include <connect/ConfigurationClient.h>
#include <connect/Framing.h>
#include <connect/Protocol.h>

#include <QEventLoop>
#include <QMetaObject>

#include <thread>
#include <utility>

std::shared_ptr<FirmwareImageFile> FirmwareUpload::readImage(const QString& fileName)
{
    std::shared_ptr<FirmwareImageFile> image;
    // quit is queued, so it reaches this loop on its own thread; if the reader ends before exec
    // starts, the posted quit still waits in the queue and ends exec.
    QEventLoop waitForRead;
    std::thread reader([&] {
        image = FirmwareImageFile::read(fileName);
        QMetaObject::invokeMethod(&waitForRead, "quit", Qt::QueuedConnection);
    });
    waitForRead.exec(QEventLoop::ExcludeUserInputEvents);
    // The lambda captures image and the loop by reference, so the thread must be joined before
    // they go out of scope.
    reader.join();
    return image;
}

bool FirmwareUpload::begin(kesp::connect::ConfigurationClient& client, std::shared_ptr<FirmwareImageFile> image,
                           Finished finished)
{
    namespace primitive = kesp::connect::primitive;
    namespace correlation = kesp::connect::correlation;
    finished_ = std::move(finished);
    // Progress counts the whole framed message: a 1,000,000-byte image gives headerSize +
    // 1,000,000.
    size_ = kesp::connect::headerSize + image->bytes().size();
    bool queued = false;
    if (image->mapped()) {
        // The client keeps the file, and with it the mapping, until the image has left.
        const std::string_view bytes = image->bytes();
        queued = client.sendRequest(primitive::FURQ, correlation::FURQ, bytes, std::move(image));
    } else {
        std::string message = image->takeMessage();
        // takeMessage's buffer begins with room for the header, which is filled in place.
        kesp::connect::writeHeader(message.data(), primitive::FURQ, correlation::FURQ);
        queued = client.sendFramed(std::move(message));
    }
    if (!queued)
        return false;
    // Read right after queuing, the client's count is this message's number.
    message_ = client.messagesQueued();
    reported_ = 0;
    return true;
}

std::optional<FirmwareUpload::Progress> FirmwareUpload::progress(const kesp::connect::ConfigurationClient& client)
{
    if (message_ == 0)
        return std::nullopt;
    const auto sending = client.sendProgress();
    std::uint64_t sent = 0;
    // With message_ 7: the client sending 7 gives its own count, sending 9 or nothing gives
    // everything, and sending 5 leaves 0 because 7 still waits behind it.
    if (sending.message == message_)
        sent = sending.sent;
    else if (sending.message == 0 || sending.message > message_)
        sent = size_; // written in full, and what was queued after it as well
    // The first call with nothing sent returns nullopt, since reported_ starts at 0.
    if (sent == reported_)
        return std::nullopt;
    reported_ = sent;
    // Clearing the number makes leaving() false and every later call return nullopt.
    if (sent == size_)
        message_ = 0;
    return Progress{sent, size_};
}

FirmwareUpload::Finished FirmwareUpload::takeFinished()
{
    // Leaves a null callback behind, so waiting() turns false.
    return std::exchange(finished_, nullptr);
}
