/*
 * Pins down parseAnnouncement: a datagram is accepted only when its first token is exactly the
 * upper-case tag HGUA and at least three more tokens follow, which become model, serial number and
 * firmware revision. Any run of space, tab, line-break, vertical-tab or form-feed characters
 * separates tokens. Leading and trailing whitespace and any fifth token are ignored, and a zero
 * byte counts as an ordinary token byte. A datagram longer than 256 bytes is judged on its first
 * 256 bytes only.
 */
#include <connect/Announcement.h>

#include <gtest/gtest.h>

using namespace kesp::connect;
using namespace std::string_literals;

struct AnnouncementCase
{
    const char* name;
    std::string datagram;
    bool accepted;
};

class AnnouncementParsing : public testing::TestWithParam<AnnouncementCase> {};

// Every accepted row in the table uses the tokens m1, s1 and f1, so one set of field checks covers
// them all; a refused row returns before reaching them.
TEST_P(AnnouncementParsing, acceptsOnlyTheTagAndThreeTokens)
{
    const auto announcement = parseAnnouncement(GetParam().datagram);
    ASSERT_EQ(announcement.has_value(), GetParam().accepted);
    if (!announcement)
        return;
    EXPECT_EQ(announcement->model, "m1");
    EXPECT_EQ(announcement->serialNumber, "s1");
    EXPECT_EQ(announcement->firmwareRevision, "f1");
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnnouncementParsing,
    testing::Values(
        AnnouncementCase{"plain", "HGUA m1 s1 f1", true},
        AnnouncementCase{"tabs", "HGUA\tm1\ts1\tf1", true},
        AnnouncementCase{"lineBreaks", "HGUA\r\nm1\ns1\rf1", true},
        AnnouncementCase{"verticalTabAndFormFeed", "HGUA\vm1\fs1 f1", true},
        AnnouncementCase{"severalSpaces", "HGUA   m1  s1    f1", true},
        AnnouncementCase{"leadingAndTrailingWhitespace", " \t HGUA m1 s1 f1 \n", true},
        AnnouncementCase{"fifthTokenIgnored", "HGUA m1 s1 f1 extra tokens", true},
        AnnouncementCase{"threeTokens", "HGUA m1 s1", false},
        AnnouncementCase{"lowerCaseTag", "hgua m1 s1 f1", false},
        AnnouncementCase{"longerTag", "HGUAX m1 s1 f1", false},
        AnnouncementCase{"shorterTag", "HGU m1 s1 f1", false},
        AnnouncementCase{"tagOnly", "HGUA", false},
        AnnouncementCase{"empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The 4 tag bytes, three one-byte tokens and three separators add up to 10 bytes.
TEST(Announcement, shortestValidDatagramIsTenBytes)
{
    const auto announcement = parseAnnouncement("HGUA a b c");
    ASSERT_TRUE(announcement);
    EXPECT_EQ(announcement->model, "a");
    EXPECT_EQ(announcement->serialNumber, "b");
    EXPECT_EQ(announcement->firmwareRevision, "c");
}

TEST(Announcement, zeroBytesBelongToATokenAndFourBytesAreNotRead)
{
    // The s suffix keeps the embedded zero byte in the string, so the model compares as two bytes
    // rather than being cut at the zero.
    const auto announcement = parseAnnouncement("HGUA m\0 s f"s);
    ASSERT_TRUE(announcement);
    EXPECT_EQ(announcement->model, "m\0"s);
    EXPECT_FALSE(parseAnnouncement("HGUA"));
}

TEST(Announcement, onlyTheFirst256BytesOfALongDatagramCount)
{
    // The firmware token starts at byte 250 and runs past the cut.
    std::string datagram = "HGUA m1 s1 " + std::string(239, ' ') + std::string(50, 'f');
    // The 11 bytes of tag, model and serial, 239 spaces and 50 f add up to 300. The firmware token
    // starts at 11 + 239 = 250, so the cut at 256 leaves 256 - 250 = 6 f.
    ASSERT_EQ(datagram.size(), 300u);
    const auto announcement = parseAnnouncement(datagram);
    ASSERT_TRUE(announcement);
    EXPECT_EQ(announcement->firmwareRevision, std::string(6, 'f'));

    // A third token that starts beyond the cut is missing.
    EXPECT_FALSE(parseAnnouncement("HGUA m1 s1 " + std::string(260, ' ') + "f1"));
}
