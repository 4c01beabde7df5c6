/*
 * Converts protocol messages to and from their wire form: a 10-byte big-endian header followed by
 * the payload. frame and writeHeader write the header through putBigEndian, and unframe reads it
 * back with getBigEndian. primitiveName uses the same byte order to show a primitive as its four
 * letters when they print.
 */
#include "Framing.h"

#include <cstdio>

namespace kesp::connect {

namespace {

// Fills from the end, most significant byte first: 0x1234 with width 2 gives 0x12, 0x34.
void putBigEndian(char* out, std::uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
}

// Widths here are 2 or 4, so the result always fits 32 bits.
std::uint32_t getBigEndian(const char* in, int width)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    return value;
}

} // namespace

std::string primitiveName(std::uint32_t primitive)
{
    char letters[4];
    putBigEndian(letters, primitive, 4);
    bool printable = true;
    // Printable means 0x20 through 0x7E; 0x53475251 gives "SGRQ".
    for (char c : letters)
        printable = printable && c >= 0x20 && c < 0x7F;
    if (printable)
        return std::string(letters, 4);
    // "0x", eight hex digits and the terminator fill the 11 bytes exactly.
    char hex[11];
    std::snprintf(hex, sizeof hex, "0x%08x", primitive);
    return hex;
}

void writeHeader(char* out, std::uint32_t primitive, std::uint32_t correlationNumber,
                 std::uint16_t status)
{
    putBigEndian(out, primitive, 4);
    putBigEndian(out + 4, correlationNumber, 4);
    putBigEndian(out + 8, status, 2);
}

std::string frame(std::uint32_t primitive, std::uint32_t correlationNumber,
                  std::string_view payload, std::uint16_t status)
{
    // An empty payload gives a 10-byte message of header alone.
    std::string message(headerSize + payload.size(), '\0');
    writeHeader(message.data(), primitive, correlationNumber, status);
    message.replace(headerSize, payload.size(), payload);
    return message;
}

std::optional<Message> unframe(std::string_view bytes)
{
    if (bytes.size() < headerSize)
        return std::nullopt;
    Message message;
    message.primitive = getBigEndian(bytes.data(), 4);
    message.correlationNumber = getBigEndian(bytes.data() + 4, 4);
    message.status = static_cast<std::uint16_t>(getBigEndian(bytes.data() + 8, 2));
    // Exactly 10 bytes yields an empty payload.
    message.payload.assign(bytes.substr(headerSize));
    return message;
}

} // namespace kesp::connect
