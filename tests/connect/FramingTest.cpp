/*
 * Checks the wire framing of connect messages. frame builds a ten-byte header from a primitive, a
 * correlation number and an optional status, then appends the payload unchanged. unframe splits
 * such a string back into its parts, or gives an empty result when the string is shorter than the
 * header. The tests pin the big-endian byte order, the four-letter primitive codes and their
 * names, and a round trip of a payload holding NUL and line-break characters.
 */
#include <connect/Framing.h>
#include <connect/Protocol.h>

#include <gtest/gtest.h>

using namespace kesp::connect;
using namespace std::string_literals;

TEST(Framing, keepAliveAnnouncing8000IsTheTenDocumentedBytes)
{
    EXPECT_EQ(frame(primitive::KALV, 8000, {}), "\x4B\x41\x4C\x56\x00\x00\x1F\x40\x00\x00"s);
}

TEST(Framing, configurationRequestIsTheTenDocumentedBytes)
{
    EXPECT_EQ(frame(primitive::SGRQ, correlation::SGRQ, {}), "\x53\x47\x52\x51\x00\x00\x00\x00\x00\x00"s);
}

TEST(Framing, primitivesAreTheirFourLettersReadBigEndian)
{
    const std::pair<std::uint32_t, const char*> table[] = {
        {primitive::SGRQ, "SGRQ"}, {primitive::SGRS, "SGRS"}, {primitive::SSCQ, "SSCQ"},
        {primitive::SSCS, "SSCS"}, {primitive::STRQ, "STRQ"}, {primitive::STRS, "STRS"},
        {primitive::LCFG, "LCFG"}, {primitive::FURQ, "FURQ"}, {primitive::FURS, "FURS"},
        {primitive::KALV, "KALV"},
    };
    for (const auto& [value, letters] : table) {
        // The first four bytes of any frame are the primitive, so each constant must spell its
        // letters, and primitiveName must give the same text.
        EXPECT_EQ(frame(value, 0, {}).substr(0, 4), letters);
        EXPECT_EQ(primitiveName(value), letters);
    }
    // A value outside the table is named by its eight hex digits instead.
    EXPECT_EQ(primitiveName(0x2A), "0x0000002a");
}

TEST(Framing, payloadWithZeroBytesAndLineFeedsIsCarriedVerbatim)
{
    // The s suffix keeps the embedded NUL characters; a plain literal would end the string at the
    // first one.
    const std::string payload = "a=1\n\0b=\r\n\0"s;
    const std::string message = frame(primitive::SSCQ, correlation::SSCQ, payload);
    ASSERT_EQ(message.size(), headerSize + payload.size());
    EXPECT_EQ(message.substr(headerSize), payload);

    const auto back = unframe(message);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->primitive, primitive::SSCQ);
    EXPECT_EQ(back->correlationNumber, 2u);
    EXPECT_EQ(back->status, 0u);
    EXPECT_EQ(back->payload, payload);
}

TEST(Unframing, tenByteMessageHasAnEmptyPayload)
{
    const auto message = unframe("\x53\x54\x52\x53\x00\x00\x00\x01\x00\x00"s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->primitive, primitive::STRS);
    EXPECT_EQ(message->correlationNumber, 1u);
    EXPECT_TRUE(message->payload.empty());
}

TEST(Unframing, messagesShorterThanTheHeaderAreDropped)
{
    EXPECT_FALSE(unframe("\x53\x54\x52\x53\x00\x00\x00\x01\x00"s));
    EXPECT_FALSE(unframe(""));
}

TEST(Unframing, largestValuesStayUnsigned)
{
    // Setting every byte after the primitive to 0xFF shows that the fields are read unsigned. The
    // four bytes give correlation 0xFFFFFFFF, the next two give status 0xFFFF, and the rest is
    // payload.
    const auto message = unframe("ZZZZ\xFF\xFF\xFF\xFF\xFF\xFFxy"s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->primitive, 0x5A5A5A5Au); // unknown primitives are delivered as they are
    EXPECT_EQ(message->correlationNumber, 0xFFFFFFFFu);
    EXPECT_EQ(message->status, 0xFFFFu);
    EXPECT_EQ(message->payload, "xy");
}

TEST(Framing, statusIsWrittenBigEndianForTheDeviceSide)
{
    EXPECT_EQ(frame(primitive::FURS, 0, {}, 0x0105), "FURS\x00\x00\x00\x00\x01\x05"s);
}
