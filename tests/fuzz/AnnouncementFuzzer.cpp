// Announcement parsing: any datagram any host on the link sends to the discovery port.

#include "FuzzCheck.h"

#include "connect/Announcement.h"

#include <cstdint>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>

using namespace kesp::connect;

namespace {

// The format as the router's documentation puts it: the tag and three tokens read
// with a stream's >> in the C locale; written independently of the parser.
std::optional<Announcement> reference(std::string_view datagram)
{
    std::istringstream in{std::string(datagram.substr(0, maxAnnouncementSize))};
    in.imbue(std::locale::classic());
    std::string tag;
    Announcement announcement;
    if (!(in >> tag >> announcement.model >> announcement.serialNumber >> announcement.firmwareRevision))
        return std::nullopt;
    if (tag != "HGUA")
        return std::nullopt;
    return announcement;
}

bool same(const Announcement& a, const Announcement& b)
{
    return a.model == b.model && a.serialNumber == b.serialNumber && a.firmwareRevision == b.firmwareRevision;
}

bool isToken(const std::string& text)
{
    return !text.empty() && text.find_first_of(" \t\n\v\f\r") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    const std::optional<Announcement> announcement = parseAnnouncement(datagram);
    const std::optional<Announcement> expected = reference(datagram);

    KESP_FUZZ_CHECK(announcement.has_value() == expected.has_value());
    if (!announcement)
        return 0;
    KESP_FUZZ_CHECK(same(*announcement, *expected));

    // What the window shows and the CLI prints is one token each, taken from the part
    // of the datagram that is read.
    KESP_FUZZ_CHECK(isToken(announcement->model));
    KESP_FUZZ_CHECK(isToken(announcement->serialNumber));
    KESP_FUZZ_CHECK(isToken(announcement->firmwareRevision));
    KESP_FUZZ_CHECK(announcement->model.size() + announcement->serialNumber.size()
                        + announcement->firmwareRevision.size() + 4 + 3
                    <= maxAnnouncementSize);

    // A router's announcement in its plain form reads back as the same router.
    const std::string plain = "HGUA " + announcement->model + ' ' + announcement->serialNumber + ' '
                              + announcement->firmwareRevision;
    const std::optional<Announcement> again = parseAnnouncement(plain);
    KESP_FUZZ_CHECK(again.has_value() && same(*again, *announcement));
    return 0;
}
