/*
 * Uploads a firmware image through the project's ConfigurationClient in two ways that differ only
 * in who builds the message. sendRequest gets the bare payload and a primitive, while sendFramed
 * gets a message whose header was written here. Observer turns the client's callbacks into flags
 * and records the FURS answer's time and status. runUntil drives the io_context until one of those
 * flags is set. Both paths load the image with readImage.
 */
#include "UploadVariants.h"

#include <boost/asio/io_context.hpp>
#include <MemoryProbe.h>
#include <ProcessTimes.h>

#include <connect/ConfigurationClient.h>
#include <connect/Framing.h>
#include <connect/Log.h>
#include <connect/Protocol.h>

#include <chrono>
#include <fstream>
#include <iostream>

using Clock = std::chrono::steady_clock;
using kesp::connect::ConfigurationClient;

namespace {

// Only FURS responses are recorded. answeredAt is taken inside the callback, so the upload time
// leaves out whatever runUntil does after that handler.
struct Observer : ConfigurationClient::Observer
{
    void onConnected(ConfigurationClient&) override { connected = true; }
    void onDisconnected(ConfigurationClient&) override { disconnected = true; }
    void onResponseReceived(ConfigurationClient&, std::uint32_t primitive, std::uint32_t, std::uint16_t status,
                            std::string_view) override
    {
        if (primitive != kesp::connect::primitive::FURS)
            return;
        answeredAt = Clock::now();
        answered = true;
        answerStatus = status;
    }

    bool connected = false;
    bool disconnected = false;
    bool answered = false;
    std::uint16_t answerStatus = 0;
    Clock::time_point answeredAt;
};

// Runs at most one handler per pass, waiting up to 100 ms each time, so the flag, a disconnect and
// the deadline are checked between handlers. The flag is taken by reference so the Observer's
// later writes are seen. A disconnect ends the wait early, and the result is then false unless the
// flag was already set.
bool runUntil(boost::asio::io_context& io, const bool& condition, const Observer& observer, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition && !observer.disconnected && Clock::now() < deadline)
        io.run_one_for(std::chrono::milliseconds(100));
    return condition;
}

enum class Send { Request, Framed };

UploadResult upload(Send how, const std::string& uri, const std::string& fileName, std::size_t size)
{
    UploadResult result;
    // Every level but Debug is printed to stderr.
    kesp::connect::setLogSink([](kesp::connect::LogLevel level, const std::string& text) {
        if (level != kesp::connect::LogLevel::Debug)
            std::cerr << text << '\n';
    });
    boost::asio::io_context io;
    Observer observer;
    ConfigurationClient client(uri, io);
    client.setObserver(&observer);
    client.connect();
    if (!runUntil(io, observer.connected, observer, 10000)) {
        std::cerr << "client: no connection to " << uri << '\n';
        return result;
    }

    MemoryProbe probe;
    Clock::time_point sentAt;
    double cpuAtSend = 0;
    bool queued = false;
    if (how == Send::Request) {
        std::string payload(size, '\0');
        if (!readImage(fileName, payload.data(), size))
            return result;
        sentAt = Clock::now();
        cpuAtSend = ProcessTimes::self();
        queued = client.sendRequest(kesp::connect::primitive::FURQ, kesp::connect::correlation::FURQ, payload);
        // The caller's payload lives on until the answer, as a caller's buffer would.
        runUntil(io, observer.answered, observer, 300000);
    } else {
        std::string message(kesp::connect::headerSize + size, '\0');
        if (!readImage(fileName, message.data() + kesp::connect::headerSize, size))
            return result;
        kesp::connect::writeHeader(message.data(), kesp::connect::primitive::FURQ, kesp::connect::correlation::FURQ);
        sentAt = Clock::now();
        cpuAtSend = ProcessTimes::self();
        queued = client.sendFramed(std::move(message));
        // Waits up to 300,000 ms, five minutes, for the answer. The return value is unused; the
        // Observer's flags are checked below instead.
        runUntil(io, observer.answered, observer, 300000);
    }
    // CPU time and memory are read after the wait, so they cover everything the client did while
    // sending and receiving.
    result.cpuSeconds = ProcessTimes::self() - cpuAtSend;
    result.peakGrowth = probe.peakGrowth();
    result.peakResetWorked = probe.resetWorked();
    if (!queued || !observer.answered || observer.answerStatus != 0) {
        std::cerr << "client: upload failed (queued " << queued << ", answered " << observer.answered
                  << ", status " << observer.answerStatus << ")\n";
        return result;
    }
    result.seconds = std::chrono::duration<double>(observer.answeredAt - sentAt).count();
    result.ok = true;

    client.close();
    // Waits up to two seconds for the close to finish before the client and io_context go out of
    // scope.
    runUntil(io, observer.disconnected, observer, 2000);
    return result;
}

} // namespace

bool readImage(const std::string& fileName, char* out, std::size_t size)
{
    std::ifstream file(fileName, std::ios::binary);
    // Fails when the file cannot be opened or holds fewer than size bytes. A longer file is read
    // only up to size.
    if (!file.read(out, static_cast<std::streamsize>(size))) {
        std::cerr << "cannot read " << size << " bytes of " << fileName << '\n';
        return false;
    }
    return true;
}

UploadResult uploadWithSendRequest(const std::string& uri, const std::string& fileName, std::size_t size)
{
    return upload(Send::Request, uri, fileName, size);
}

UploadResult uploadWithSendFramed(const std::string& uri, const std::string& fileName, std::size_t size)
{
    return upload(Send::Framed, uri, fileName, size);
}
