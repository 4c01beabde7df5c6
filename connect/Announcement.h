#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kesp::connect {

// What a device says about itself in its "HGUA model serial firmware" datagram.
struct Announcement
{
    std::string model;
    std::string serialNumber;
    std::string firmwareRevision;
};

// Datagrams are read into a buffer of this size; anything longer is cut.
inline constexpr std::size_t maxAnnouncementSize = 256;

// Reads the tag and three tokens separated by runs of whitespace (space, tab, line
// feed, vertical tab, form feed, carriage return); leading whitespace and anything
// after the third token are ignored. Nothing unless the tag is exactly "HGUA" and all
// three tokens are present. Datagrams of 4 bytes or fewer are not read at all, and
// only the first maxAnnouncementSize bytes of a longer one count.
std::optional<Announcement> parseAnnouncement(std::string_view datagram);

} // namespace kesp::connect
