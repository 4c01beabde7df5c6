/*
 * Turns what crossed the wire into one JSON object per line. Each event method builds a run of
 * fields, each starting with a comma, and hands it to write. write puts the milliseconds since
 * construction first as "t", closes the object and flushes it. Message events go through frame,
 * which adds in order the primitive name, correlation, status and payload length, a SHA-256 for
 * FURQ only, the caller's extra fields, and the payload only when open asked for payloads. Until
 * open succeeds, file_ is null and every event is dropped.
 */
#include "FrameLog.h"

#include "Digest.h"

#include <connect/Protocol.h>

#include <cerrno>
#include <cstring>

namespace {

// The leading comma lets this follow any other field; id 7 gives ,"conn":7.
std::string conn(unsigned id)
{
    return ",\"conn\":" + std::to_string(id);
}

// Length of the well-formed UTF-8 sequence starting at text[i], or 0.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned min = 0;
    unsigned codePoint = 0;
    // C0 and C1 are left out because they can only begin overlong two-byte forms, and F5 to FF
    // because they would decode past U+10FFFF; such leads return 0 and get escaped as single
    // bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as invalid, so its bytes are escaped one
    // at a time.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        // Each continuation byte must have the form 10xxxxxx and adds its low six bits to the code
        // point.
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates, none of which is valid UTF-8.
    // For example, E0 80 80 decodes to 0, which is below min 0x800, and F4 90 80 80 decodes to
    // 0x110000.
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

// start_ is set here and not in open, so "t" counts from when the log object was made.
FrameLog::FrameLog() : start_(std::chrono::steady_clock::now()) {}

FrameLog::~FrameLog()
{
    if (file_)
        std::fclose(file_);
}

bool FrameLog::open(const std::string& path, bool logPayloads, std::string& error)
{
    // Mode "w" truncates an existing file, so each run starts a fresh log.
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        // errno is read right after fopen fails, before any other call can change it.
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // Payload logging is recorded only once the file is open; after a failed open, nothing is
    // logged anyway.
    logPayloads_ = logPayloads;
    return true;
}

std::string FrameLog::jsonString(std::string_view bytes)
{
    static const char hexDigits[] = "0123456789abcdef";
    std::string text = "\"";
    // i normally moves one byte per pass; only a valid multi-byte sequence moves it further,
    // through the continue below.
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) {
                text += "\\u00";
                text += hexDigits[c >> 4];
                text += hexDigits[c & 0x0F];
            } else {
                text += static_cast<char>(c);
            }
        } else if (const auto length = utf8SequenceLength(bytes, i)) {
            text.append(bytes.substr(i, length));
            i += length;
            continue;
        } else {
            text += "\\u00";
            text += hexDigits[c >> 4];
            text += hexDigits[c & 0x0F];
        }
        ++i;
    }
    text += '"';
    return text;
}

void FrameLog::write(const std::string& fields)
{
    if (!file_)
        return;
    // steady_clock does not jump when the wall clock is changed, so "t" never goes backwards.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start_);
    // Every fields string starts with a comma, so "t" is always the first key, even when fields is
    // empty.
    const std::string line = "{\"t\":" + std::to_string(elapsed.count()) + fields + "}\n";
    std::fwrite(line.data(), 1, line.size(), file_);
    // The flush after each line lets another process read the log while the simulator runs.
    std::fflush(file_);
}

void FrameLog::listening(std::uint16_t port, const std::string& fingerprint)
{
    write(",\"event\":\"listening\",\"port\":" + std::to_string(port) +
          ",\"fingerprint\":\"" + fingerprint + "\"");
}

void FrameLog::opened(unsigned id, const std::string& tlsVersion)
{
    // The TLS version passes through jsonString, so any characters in it stay valid JSON.
    write(",\"event\":\"open\"" + conn(id) + ",\"tls\":" + jsonString(tlsVersion));
}

void FrameLog::frame(const char* event, unsigned id, const kesp::connect::Message& message,
                     const std::string& extraFields)
{
    // Checked here as well as in write so that no digest or payload escaping is computed when
    // nothing will be written.
    if (!file_)
        return;
    std::string fields = std::string(",\"event\":\"") + event + "\"" + conn(id) +
                         ",\"primitive\":" +
                         jsonString(kesp::connect::primitiveName(message.primitive)) +
                         ",\"correlation\":" + std::to_string(message.correlationNumber) +
                         ",\"status\":" + std::to_string(message.status) +
                         ",\"length\":" + std::to_string(message.payload.size());
    // A firmware image is identified by its digest. Key=value payloads get none: the
    // digest of a short text holding a PIN is as good as the PIN.
    if (message.primitive == kesp::connect::primitive::FURQ)
        fields += ",\"sha256\":\"" + Digest::sha256Hex(message.payload) + "\"";
    // The caller's fields go after the digest and before the payload, so a long payload is always
    // the last key.
    fields += extraFields;
    if (logPayloads_)
        fields += ",\"payload\":" + jsonString(message.payload);
    write(fields);
}

void FrameLog::received(unsigned id, const kesp::connect::Message& message)
{
    frame("recv", id, message);
}

void FrameLog::sent(unsigned id, const kesp::connect::Message& message, const char* event, bool unsolicited)
{
    // The flag is added only when it is true; ordinary sends carry no "unsolicited" key.
    frame(event, id, message, unsolicited ? ",\"unsolicited\":true" : "");
}

void FrameLog::sentLyingLength(unsigned id, const kesp::connect::Message& message, std::uint64_t announced,
                               std::size_t carried)
{
    // announced is what the frame's length field claims, and carried is how much was actually
    // written.
    frame("send-lying-length", id, message,
          ",\"announced\":" + std::to_string(announced) + ",\"carried\":" + std::to_string(carried));
}

void FrameLog::floodStarted(unsigned id, const char* kind, std::size_t bytes)
{
    write(",\"event\":\"flood\"" + conn(id) + ",\"kind\":\"" + kind + "\",\"bytes\":" + std::to_string(bytes));
}

void FrameLog::floodEnded(unsigned id, std::uint64_t count)
{
    write(",\"event\":\"flood-end\"" + conn(id) + ",\"count\":" + std::to_string(count));
}

void FrameLog::receivedText(unsigned id, std::size_t length)
{
    write(",\"event\":\"recv-text\"" + conn(id) + ",\"length\":" + std::to_string(length));
}

void FrameLog::receivedShort(unsigned id, std::size_t length)
{
    write(",\"event\":\"recv-short\"" + conn(id) + ",\"length\":" + std::to_string(length));
}

void FrameLog::sentText(unsigned id, std::size_t length)
{
    write(",\"event\":\"send-text\"" + conn(id) + ",\"length\":" + std::to_string(length));
}

void FrameLog::sentShort(unsigned id, std::size_t length)
{
    write(",\"event\":\"send-short\"" + conn(id) + ",\"length\":" + std::to_string(length));
}

// The "code" key is left out when no code was read, so a close frame with a body but no code shows
// only "body":true.
void FrameLog::closeFrame(unsigned id, bool hasBody, std::optional<std::uint16_t> code)
{
    std::string fields = ",\"event\":\"close-frame\"" + conn(id) +
                         ",\"body\":" + (hasBody ? "true" : "false");
    if (code)
        fields += ",\"code\":" + std::to_string(*code);
    write(fields);
}

void FrameLog::closed(unsigned id, const std::string& reason)
{
    // The reason passes through jsonString, unlike the fixed event names.
    write(",\"event\":\"closed\"" + conn(id) + ",\"reason\":" + jsonString(reason));
}

void FrameLog::refusedUpgrade()
{
    write(",\"event\":\"refused-upgrade\"");
}

void FrameLog::tlsFailed()
{
    write(",\"event\":\"tls-failed\"");
}
