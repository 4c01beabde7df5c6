#pragma once

#include <connect/Framing.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// The simulator's record of what crossed the wire, one JSON object per line, flushed
// line by line so a test can read it while the simulator runs. Payloads are logged
// only on request: they carry the PIN, the APN password and the WiFi key. Without a
// file every call does nothing.
class FrameLog
{
public:
    FrameLog();
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // Truncates the file. False with the system's reason when it cannot be opened.
    bool open(const std::string& path, bool logPayloads, std::string& error);

    void listening(std::uint16_t port, const std::string& fingerprint);
    void opened(unsigned conn, const std::string& tlsVersion);
    void received(unsigned conn, const kesp::connect::Message& message);
    void sent(unsigned conn, const kesp::connect::Message& message);
    // Messages that are not frames of the protocol: text, or binary under 10 bytes.
    void receivedText(unsigned conn, std::size_t length);
    void receivedShort(unsigned conn, std::size_t length);
    void sentText(unsigned conn, std::size_t length);
    void sentShort(unsigned conn, std::size_t length);
    void closeFrame(unsigned conn, bool hasBody, std::optional<std::uint16_t> code);
    void closed(unsigned conn, const std::string& reason);
    void refusedUpgrade();
    void tlsFailed();

    // The payload as a JSON string: valid UTF-8 stays as it is, other bytes become
    // \u00XX so the line stays valid JSON whatever the payload holds.
    static std::string jsonString(std::string_view bytes);

private:
    void frame(const char* event, unsigned conn, const kesp::connect::Message& message);
    void write(const std::string& fields);

    std::FILE* file_ = nullptr;
    bool logPayloads_ = false;
    std::chrono::steady_clock::time_point start_;
};
