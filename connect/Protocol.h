#pragma once

#include <cstdint>

// What the device fixes: the four-letter primitives of its message protocol, the
// correlation numbers the tool sends with each request, the port it serves and
// announces on, and the keep-alive intervals it understands.
namespace kesp::connect {

namespace primitive {
// Four capital letters read as a big-endian number: 'S' 'G' 'R' 'Q' = 0x53475251.
inline constexpr std::uint32_t SGRQ = 0x53475251; // read configuration
inline constexpr std::uint32_t SGRS = 0x53475253;
inline constexpr std::uint32_t SSCQ = 0x53534351; // write configuration
inline constexpr std::uint32_t SSCS = 0x53534353;
inline constexpr std::uint32_t STRQ = 0x53545251; // read live status
inline constexpr std::uint32_t STRS = 0x53545253;
inline constexpr std::uint32_t LCFG = 0x4C434647; // leave configuration, never answered
inline constexpr std::uint32_t FURQ = 0x46555251; // firmware upload
inline constexpr std::uint32_t FURS = 0x46555253;
inline constexpr std::uint32_t KALV = 0x4B414C56; // keep-alive, never answered
} // namespace primitive

namespace correlation {
// Fixed per kind of request; answers are told apart by primitive and number together.
inline constexpr std::uint32_t SGRQ = 0;
inline constexpr std::uint32_t STRQ = 1;
inline constexpr std::uint32_t SSCQ = 2;
inline constexpr std::uint32_t LCFG = 0;
inline constexpr std::uint32_t FURQ = 0;
} // namespace correlation

// The answer the device gives to a request; 0 for one it never answers (LCFG, KALV).
// The answer carries the request's correlation number.
constexpr std::uint32_t answerTo(std::uint32_t request)
{
    switch (request) {
    case primitive::SGRQ:
        return primitive::SGRS;
    case primitive::SSCQ:
        return primitive::SSCS;
    case primitive::STRQ:
        return primitive::STRS;
    case primitive::FURQ:
        return primitive::FURS;
    default:
        return 0;
    }
}

inline constexpr std::uint16_t devicePort = 5554;

// A KALV carries, in its correlation number, how long the device is to wait for the
// next one. The long interval is announced once before a firmware upload.
inline constexpr std::uint32_t keepAliveIntervalMs = 8000;
inline constexpr std::uint32_t firmwareKeepAliveIntervalMs = 120000;

// The tag that starts a device's announcement datagram; not a primitive.
inline constexpr char announcementTag[] = "HGUA";

} // namespace kesp::connect
