/*
 * Turns an announcement datagram into an Announcement by cutting it into whitespace-separated
 * tokens, checking the first against announcementTag and taking the next three as model, serial
 * number and firmware revision; a missing token or wrong tag gives nothing.
 */
#include "Announcement.h"

#include "Protocol.h"

namespace kesp::connect {

namespace {

bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Takes the next token off the front of text, as a stream's >> would; empty at the end.
std::string_view nextToken(std::string_view& text)
{
    std::size_t begin = 0;
    while (begin < text.size() && isSeparator(text[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < text.size() && !isSeparator(text[end]))
        ++end;
    std::string_view token = text.substr(begin, end - begin);
    // Drops the leading separators and the token itself, so the next call starts right after it;
    // once only separators remain, the token is empty.
    text.remove_prefix(end);
    return token;
}

} // namespace

std::optional<Announcement> parseAnnouncement(std::string_view datagram)
{
    if (datagram.size() <= 4)
        return std::nullopt;
    datagram = datagram.substr(0, maxAnnouncementSize);

    const std::string_view tag = nextToken(datagram);
    Announcement announcement;
    announcement.model = nextToken(datagram);
    announcement.serialNumber = nextToken(datagram);
    announcement.firmwareRevision = nextToken(datagram);

    // Checked after all reads: for "HGUA M1 S2", firmwareRevision comes back empty and the
    // datagram is refused.
    if (tag != announcementTag || announcement.model.empty()
        || announcement.serialNumber.empty() || announcement.firmwareRevision.empty())
        return std::nullopt;
    return announcement;
}

} // namespace kesp::connect
