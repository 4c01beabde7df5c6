#include "RouterLink.h"

#include "ConnectionState.h"
#include "SessionLog.h"
#include "LinkPump.h"

#include <connect/Framing.h>

#include <chrono>
#include <utility>

// The firmware upload's part of the link: the image read and checked, sent, its
// progress reported and its result handed on.

void RouterLink::handleFirmwareResult(std::uint16_t status)
{
    // The device restarts to install the image; the connection ends after every answer.
    if (client_)
        client_->close();
    const bool ok = status == 0;
    qCInfo(lcSession) << "firmware upload answered with status" << status;
    if (Finished finished = upload_.takeFinished())
        finished(ok);
}

void RouterLink::uploadFirmware(std::shared_ptr<FirmwareImageFile> image, Started started, Finished finished)
{
    if (!image->isUsable()) {
        finished(false);
        return;
    }
    // The link may have ended while the file was read.
    if (state_ != ConnectionState::connected || !client_) {
        finished(false);
        return;
    }
    if (started)
        started();
    client_->keepAlive(kesp::connect::firmwareKeepAliveIntervalMs);
    const std::size_t imageSize = image->bytes().size();
    qCInfo(lcSession) << "uploading firmware image of" << imageSize << "bytes";
    if (!upload_.begin(*client_, std::move(image), std::move(finished))) {
        if (Finished unsent = upload_.takeFinished())
            unsent(false);
        return;
    }
    awaited_.uploadStarted();
    pump_->uploadBegan();
    emit firmwareUploadProgress(0, static_cast<qint64>(kesp::connect::headerSize + imageSize));
}

void RouterLink::reportUploadProgress()
{
    if (!client_ || !clientOpen_)
        return;
    const std::optional<FirmwareUpload::Progress> progress = upload_.progress(*client_);
    if (!progress)
        return;
    // The router checks the image before it answers; the wait starts now.
    if (progress->sent == progress->total)
        awaited_.imageSent(std::chrono::steady_clock::now());
    emit firmwareUploadProgress(static_cast<qint64>(progress->sent), static_cast<qint64>(progress->total));
}
