// The IPv4 address check: what a user types into an address field or passes to
// kesp-cli set, and what is then written to the router.

#include "FuzzCheck.h"

#include "model/IPv4Address.h"

#include <algorithm>
#include <cstdint>

namespace {

// Four parts of one to three ASCII digits, each at most 255, and nothing else.
bool isAddress(const QString& text)
{
    int parts = 0;
    int digits = 0;
    int value = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (digits == 0)
                return false;
            ++parts;
            digits = 0;
            value = 0;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || ++digits > 3)
            return false;
        value = value * 10 + (c.unicode() - '0');
        if (value > 255)
            return false;
    }
    return digits > 0 && parts == 3;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // First byte: allowEmpty in its lowest bit; second byte: how many of the following
    // bytes are the text; the rest is typed on afterwards.
    if (size < 2)
        return 0;
    const bool allowEmpty = data[0] & 1;
    const int textSize = std::min<int>(data[1], int(size) - 2);
    const char* bytes = reinterpret_cast<const char*>(data) + 2;
    const QString text = QString::fromUtf8(bytes, textSize);
    const QString typedOn = text + QString::fromUtf8(bytes + textSize, int(size) - 2 - textSize);

    const IPv4Address::State state = IPv4Address::check(text, allowEmpty);
    if (text.isEmpty())
        KESP_FUZZ_CHECK(state == (allowEmpty ? IPv4Address::State::Complete : IPv4Address::State::Incomplete));
    else
        KESP_FUZZ_CHECK(state == IPv4Address::check(text, !allowEmpty));

    // Complete means an address, for the form, the window and what set writes alike.
    if (!text.isEmpty())
        KESP_FUZZ_CHECK((state == IPv4Address::State::Complete) == isAddress(text));
    KESP_FUZZ_CHECK(IPv4Address::isComplete(text) == isAddress(text));

    // A text judged Invalid never becomes an address by typing on, so a field may refuse
    // the keystroke without losing anything the user could still have meant.
    if (state == IPv4Address::State::Invalid)
        KESP_FUZZ_CHECK(IPv4Address::check(typedOn, allowEmpty) != IPv4Address::State::Complete);
    return 0;
}
