#pragma once

#include "FirmwareImageFile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kesp::connect {
class ConfigurationClient;
}

// One firmware image on its way to the router, and the wait for its result: what was
// handed to TLS so far, and whom to tell how it ended.
class FirmwareUpload
{
public:
    using Finished = std::function<void(bool ok)>;

    struct Progress
    {
        std::uint64_t sent;
        std::uint64_t total;
    };

    // Reads and checks the image on a thread of its own while the calling thread's
    // event loop keeps the link alive (user input waits), so a slow disk never stalls
    // the keep-alives.
    static std::shared_ptr<FirmwareImageFile> readImage(const QString& fileName);

    // Queues the image as one FURQ message and waits for its result; false when the
    // client would not take it (then takeFinished() still has whom to tell).
    bool begin(kesp::connect::ConfigurationClient& client, std::shared_ptr<FirmwareImageFile> image,
               Finished finished);
    // The result is awaited (the image may still be leaving).
    bool waiting() const { return bool(finished_); }
    // The image is still leaving.
    bool leaving() const { return message_ != 0; }
    // How far the image has left, when that changed since last asked; the last report
    // has sent == total, and the result's wait begins then.
    std::optional<Progress> progress(const kesp::connect::ConfigurationClient& client);
    // Who waits for the result; nobody waits any more afterwards.
    Finished takeFinished();
    // The link ended: nothing leaves any more.
    void linkEnded() { message_ = 0; }

private:
    Finished finished_;
    // The client's number for the FURQ message on its way, 0 when none is; its size and
    // how much of it was last reported.
    std::uint64_t message_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t reported_ = 0;
};
