// Payload parsing: the key=value text of a configuration or status answer, and the
// changed pairs written back from it.

#include "FuzzCheck.h"

#include "model/ConfigurationPayload.h"

#include <cstdint>
#include <cstring>

namespace {

const QChar lineFeed = QLatin1Char('\n');
const QChar equals = QLatin1Char('=');

// What parse() may hand on: keys without "=" or line feed, values without line feed;
// anything else could not be written back as the same pair.
bool writable(const ConfigurationMap& map)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().contains(equals) || it.key().contains(lineFeed) || it.value().contains(lineFeed))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const ConfigurationMap whole = ConfigurationPayload::parse(QString::fromUtf8(text, int(size)));
    KESP_FUZZ_CHECK(writable(whole));

    // Written out and read back, every pair survives except those with an empty
    // value, which are no change against an empty configuration.
    ConfigurationMap nonEmpty = whole;
    for (auto it = nonEmpty.begin(); it != nonEmpty.end();)
        it = it.value().isEmpty() ? nonEmpty.erase(it) : std::next(it);
    const QString written = ConfigurationPayload::changedPairs({}, whole);
    KESP_FUZZ_CHECK(ConfigurationPayload::parse(written) == nonEmpty);
    KESP_FUZZ_CHECK(written.isEmpty() || written.endsWith(lineFeed));
    KESP_FUZZ_CHECK(written.count(lineFeed) == nonEmpty.size());

    // The part before the first zero byte is what the router has, the rest what the
    // user made of it.
    const char* zero = static_cast<const char*>(std::memchr(text, '\0', size));
    const int split = zero ? int(zero - text) : 0;
    const ConfigurationMap current = ConfigurationPayload::parse(QString::fromUtf8(text, split));
    const ConfigurationMap edited = ConfigurationPayload::parse(
        QString::fromUtf8(text + split, int(size) - split));

    KESP_FUZZ_CHECK(ConfigurationPayload::changes(edited, edited).isEmpty());
    const ConfigurationMap changed = ConfigurationPayload::changes(current, edited);
    // Exactly the pairs that differ, with the edited value: nothing the user changed is
    // left out, nothing unchanged is written.
    for (auto it = edited.cbegin(); it != edited.cend(); ++it) {
        const bool differs = current.value(it.key()) != it.value();
        KESP_FUZZ_CHECK(changed.contains(it.key()) == differs);
        KESP_FUZZ_CHECK(!differs || changed.value(it.key()) == it.value());
    }
    KESP_FUZZ_CHECK(changed.size() <= edited.size());

    const QString pairs = ConfigurationPayload::changedPairs(current, edited);
    KESP_FUZZ_CHECK(ConfigurationPayload::parse(pairs) == changed);
    // In ascending key order, one line per pair.
    const QStringList lines = pairs.split(lineFeed, Qt::SkipEmptyParts);
    KESP_FUZZ_CHECK(lines.size() <= changed.size());
    QString previousKey;
    for (int i = 0; i < lines.size(); ++i) {
        const QString key = lines[i].left(lines[i].indexOf(equals));
        KESP_FUZZ_CHECK(i == 0 || previousKey < key);
        previousKey = key;
    }
    return 0;
}
