// Configuration files as a user hands them in: JSON of any shape, keys twice, keys and
// values of any bytes. Whatever is read is what a file of the format may hold, reads
// the same when written out again, and a refusal says why in one printable line.

#include "FuzzCheck.h"

#include "model/ConfigurationFile.h"
#include "model/ConfigurationRules.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), int(size));
    ConfigurationFile::Refusal refusal;
    const auto contents = ConfigurationFile::fromJson(json, refusal);
    if (!contents) {
        KESP_FUZZ_CHECK(refusal.problem != ConfigurationFile::Problem::None);
        const QString said = ConfigurationFile::text(refusal);
        KESP_FUZZ_CHECK(!said.isEmpty());
        for (const QChar c : said)
            KESP_FUZZ_CHECK(c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() > 0x9F)
                            && !c.isSurrogate() && c.category() != QChar::Other_Format);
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
