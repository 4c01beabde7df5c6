// Firmware version parsing and ordering: the revision a router announces decides
// whether it is configured at all, so the order must be a strict weak ordering for
// any text, or "too new" could depend on what it is compared with first.

#include "FuzzCheck.h"

#include "model/FirmwareVersion.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

bool sameFields(const FirmwareVersion& a, const FirmwareVersion& b)
{
    return a.major == b.major && a.minor == b.minor && a.patch == b.patch && a.preRelease == b.preRelease
           && a.build == b.build;
}

bool equivalent(const FirmwareVersion& a, const FirmwareVersion& b)
{
    return !(a < b) && !(b < a);
}

// A valid version written in its plain form.
std::string plain(const FirmwareVersion& v)
{
    std::string text = std::to_string(v.major) + '.' + std::to_string(v.minor) + '.' + std::to_string(v.patch);
    if (!v.preRelease.isEmpty() || !v.build.isEmpty())
        text += '-' + v.preRelease.toStdString();
    if (!v.build.isEmpty())
        text += '.' + v.build.toStdString();
    return text;
}

void checkParsing(const std::string& text)
{
    const FirmwareVersion version(text);
    KESP_FUZZ_CHECK(sameFields(version, FirmwareVersion(QByteArray::fromStdString(text))));
    // The C-string form ends at the first zero byte.
    KESP_FUZZ_CHECK(sameFields(FirmwareVersion(text.c_str()), FirmwareVersion(std::string(text.c_str()))));

    if (!version.isValid())
        return;
    KESP_FUZZ_CHECK(version.major >= 0 && version.minor >= 0 && version.patch >= 0);
    KESP_FUZZ_CHECK(!version.preRelease.contains('.'));
    KESP_FUZZ_CHECK(!version.build.contains('\0'));
    const FirmwareVersion again(plain(version));
    KESP_FUZZ_CHECK(sameFields(again, version));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Up to three texts, one per line.
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> texts;
    std::size_t begin = 0;
    while (texts.size() < 3) {
        const std::size_t end = input.find('\n', begin);
        texts.push_back(input.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    while (texts.size() < 3)
        texts.push_back(texts.back());

    std::vector<FirmwareVersion> v;
    for (const std::string& text : texts) {
        checkParsing(text);
        v.emplace_back(text);
    }

    for (const FirmwareVersion& x : v) {
        KESP_FUZZ_CHECK(!(x < x));
        for (const FirmwareVersion& y : v) {
            KESP_FUZZ_CHECK(!(x < y && y < x));
            // Two revisions that differ in anything are never taken as the same.
            KESP_FUZZ_CHECK(equivalent(x, y) == sameFields(x, y));
            if (x.isValid() && !y.isValid())
                KESP_FUZZ_CHECK(x < y);
            for (const FirmwareVersion& z : v) {
                if (x < y && y < z)
                    KESP_FUZZ_CHECK(x < z);
                if (equivalent(x, y) && equivalent(y, z))
                    KESP_FUZZ_CHECK(equivalent(x, z));
            }
        }
    }
    return 0;
}
