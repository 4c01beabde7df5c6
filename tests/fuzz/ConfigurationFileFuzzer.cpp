// Configuration files as a user hands them in: JSON of any shape, keys twice, keys and
// values of any bytes. Whatever is read is what a file of the format may hold, reads
// the same when written out again, and a refusal says why in one printable line.

#include "FuzzCheck.h"

#include "model/ConfigurationFile.h"
#include "model/ConfigurationRules.h"

#include <cstdint>

namespace {

// One printable line: no control, format or separator character and no surrogate
// without its partner. Judged by code point: a character beyond the BMP (an emoji, a
// private-use one) stands in UTF-16 as a pair of surrogates and is printable.
bool printableLine(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            return false;
        }
        const QChar::Category category = QChar::category(c);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), int(size));
    ConfigurationFile::Refusal refusal;
    const auto contents = ConfigurationFile::fromJson(json, refusal);
    if (!contents) {
        KESP_FUZZ_CHECK(refusal.problem != ConfigurationFile::Problem::None);
        const QString said = ConfigurationFile::text(refusal);
        KESP_FUZZ_CHECK(!said.isEmpty());
        KESP_FUZZ_CHECK(printableLine(said));
        return 0;
    }
    KESP_FUZZ_CHECK(refusal.problem == ConfigurationFile::Problem::None);
    // Only keys a user sets, with values the rules take: nothing a router must not get.
    for (auto it = contents->configuration.cbegin(); it != contents->configuration.cend(); ++it) {
        KESP_FUZZ_CHECK(ConfigurationFile::holdsKey(it.key()));
        KESP_FUZZ_CHECK(!ConfigurationRules::hasControlCharacter(it.value()));
    }
    KESP_FUZZ_CHECK(ConfigurationRules::checkChange(contents->configuration, {}).isEmpty());

    ConfigurationFile::Refusal again;
    const auto reread = ConfigurationFile::fromJson(ConfigurationFile::toJson(*contents), again);
    KESP_FUZZ_CHECK(reread.has_value());
    KESP_FUZZ_CHECK(reread->configuration == contents->configuration);
    KESP_FUZZ_CHECK(reread->model == contents->model && reread->serialNumber == contents->serialNumber
                    && reread->firmwareRevision == contents->firmwareRevision);
    return 0;
}
