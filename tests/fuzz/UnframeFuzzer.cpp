// Message unframing: whatever a router sends in a binary WebSocket message.

#include "FuzzCheck.h"

#include "connect/Framing.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace kesp::connect;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<Message> message = unframe(bytes);
    if (size < headerSize) {
        KESP_FUZZ_CHECK(!message);
        return 0;
    }
    KESP_FUZZ_CHECK(message.has_value());

    // Nothing of what arrived is lost or invented: framing the parts again gives the
    // very bytes back.
    KESP_FUZZ_CHECK(frame(message->primitive, message->correlationNumber, message->payload,
                          message->status) == bytes);
    KESP_FUZZ_CHECK(message->payload.size() == size - headerSize);

    // The round trip would also hold if both directions used the wrong byte order;
    // the header is big-endian on the wire.
    const auto at = [data](int i) { return std::uint32_t(data[i]); };
    KESP_FUZZ_CHECK(message->primitive == (at(0) << 24 | at(1) << 16 | at(2) << 8 | at(3)));
    KESP_FUZZ_CHECK(message->correlationNumber == (at(4) << 24 | at(5) << 16 | at(6) << 8 | at(7)));
    KESP_FUZZ_CHECK(message->status == (at(8) << 8 | at(9)));

    char header[headerSize];
    writeHeader(header, message->primitive, message->correlationNumber, message->status);
    KESP_FUZZ_CHECK(bytes.substr(0, headerSize) == std::string_view(header, headerSize));

    // The name in logs: the four letters themselves when printable, otherwise a hex
    // number that reads back as the primitive (never raw bytes in a log line).
    const std::string name = primitiveName(message->primitive);
    bool printable = true;
    for (int i = 0; i < 4; ++i)
        printable = printable && data[i] >= 0x20 && data[i] < 0x7F;
    if (printable) {
        KESP_FUZZ_CHECK(name == bytes.substr(0, 4));
    } else {
        KESP_FUZZ_CHECK(name.size() == 10 && name.compare(0, 2, "0x") == 0);
        KESP_FUZZ_CHECK(name.find_first_not_of("0123456789abcdef", 2) == std::string::npos);
        KESP_FUZZ_CHECK(std::strtoul(name.c_str() + 2, nullptr, 16) == message->primitive);
    }
    return 0;
}
