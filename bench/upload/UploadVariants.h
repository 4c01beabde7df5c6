#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The ways the upload benchmark sends one firmware image. Each runs in a child process
// of its own, so that its peak memory is its own: the connection is set up first, then
// the memory probe starts, then the image is read into the sender's buffer (counted:
// it is the caller's own buffer) and sent, and the clock runs from the send until the
// receiver's answer is in.
struct UploadResult
{
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0; // the sender's CPU time over the same span
    std::size_t peakGrowth = 0; // bytes above the resident set before the image was read
    bool peakResetWorked = false;
};

// Reads size bytes of the image file to out; false when the file is shorter.
bool readImage(const std::string& fileName, char* out, std::size_t size);

// ConfigurationClient::sendRequest with the image as payload: the caller keeps its
// payload, the client frames it into a message of its own.
UploadResult uploadWithSendRequest(const std::string& uri, const std::string& fileName, std::size_t size);
// ConfigurationClient::sendFramed with the image read behind room for the header.
UploadResult uploadWithSendFramed(const std::string& uri, const std::string& fileName, std::size_t size);
// A plain TLS stream to TlsSink, no WebSocket: the practical limit. Written with one
// blocking write, or asynchronously on an io_context as an event-driven program must.
enum class Writing { Blocking, Asynchronous };
UploadResult uploadOverPlainTls(std::uint16_t port, const std::string& fileName, std::size_t size, Writing writing);
// Boost.Beast's WebSocket client with its default settings, as a user would write it.
UploadResult uploadWithBeast(std::uint16_t port, const std::string& fileName, std::size_t size);
// The whole firmware procedure: RouterLink::uploadFirmware from the file,
// including reading it, polled by the controller's own timer.
UploadResult uploadWithProcedure(const std::string& uri, const std::string& fileName);
