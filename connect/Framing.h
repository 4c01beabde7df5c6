#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kesp::connect {

// One message of the device protocol, in host byte order.
struct Message
{
    std::uint32_t primitive = 0;
    std::uint32_t correlationNumber = 0;
    std::uint16_t status = 0;
    std::string payload;
};

// primitive (4), correlation number (4), status (2), all big-endian; the payload runs
// to the end of the WebSocket message, with no length field of its own.
inline constexpr std::size_t headerSize = 10;

// Writes the 10 header bytes to out.
void writeHeader(char* out, std::uint32_t primitive, std::uint32_t correlationNumber,
                 std::uint16_t status = 0);

// The whole message as sent in one binary WebSocket message. The tool always sends
// status 0; the device (and the simulator) report results in it.
std::string frame(std::uint32_t primitive, std::uint32_t correlationNumber,
                  std::string_view payload, std::uint16_t status = 0);

// "SGRQ" for a primitive made of four printable letters, "0x0000002a" otherwise;
// for logs and the simulator's frame log.
std::string primitiveName(std::uint32_t primitive);

// Nothing for a message shorter than the header; such messages are dropped silently.
std::optional<Message> unframe(std::string_view bytes);

} // namespace kesp::connect
