/*
 * Reads and writes key=value payload text. forEachPair is the one line splitter that parse and
 * sortedPairs share, so both split lines alike. changes finds the edited pairs that differ from
 * current ones; changedPairs turns them into payload text, and notHeld compares what was written
 * with what the router sends back.
 */
#include "model/ConfigurationPayload.h"

#include <algorithm>

namespace {

// Calls pair(key, value) for each line that holds a "=", in the order of the lines.
template <typename Pair>
void forEachPair(QStringView payload, Pair pair)
{
    qsizetype start = 0;
    while (start < payload.size()) {
        // A last line without a line feed is still read; empty lines and lines without "=" yield
        // no pair.
        qsizetype end = payload.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = payload.size();
        const QStringView line = payload.mid(start, end - start);
        // Split at the first "=": "key=a=b" gives key "key" and value "a=b".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0)
            pair(line.left(equals), line.mid(equals + 1));
        start = end + 1;
    }
}

} // namespace

ConfigurationMap ConfigurationPayload::parse(QStringView payload, KeyFilter keep)
{
    ConfigurationMap map;
    forEachPair(payload, [&](QStringView key, QStringView value) {
        // QMap::insert replaces an existing key, so the later line wins.
        if (!keep || keep(key))
            map.insert(key.toString(), value.toString());
    });
    return map;
}

std::vector<ConfigurationPayload::Pair> ConfigurationPayload::sortedPairs(QStringView payload)
{
    std::vector<Pair> pairs;
    // One line a pair at most: reserved, the vector is never copied while it grows.
    pairs.reserve(std::size_t(std::count(payload.begin(), payload.end(), QLatin1Char('\n'))) + 1);
    forEachPair(payload, [&](QStringView key, QStringView value) { pairs.push_back({key, value}); });
    // Stable, so that of two lines with one key the later one stays behind and wins.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.key < b.key; });
    // Of each run of equal keys only the last is kept: a=1, b=2, a=3 sorts to a=1, a=3, b=2 and
    // keeps a=3, b=2.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i + 1 < pairs.size() && pairs[i + 1].key == pairs[i].key)
            continue;
        // kept never exceeds i, so writing in place never overwrites an element still to be read.
        pairs[kept++] = pairs[i];
    }
    pairs.resize(kept);
    return pairs;
}

ConfigurationMap ConfigurationPayload::changes(const ConfigurationMap& current, const ConfigurationMap& edited)
{
    ConfigurationMap changed;
    for (auto it = edited.cbegin(); it != edited.cend(); ++it) {
        // value() gives an empty string for a missing key, so an empty edited value for a key
        // missing from current is not a change.
        if (current.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    return changed;
}

QStringList ConfigurationPayload::notHeld(const ConfigurationMap& written, const ConfigurationMap& readBack)
{
    QStringList keys;
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        const auto stored = readBack.constFind(it.key());
        // Here a key missing from readBack counts as not held even when its written value was
        // empty, unlike in changes.
        if (stored == readBack.cend() || stored.value() != it.value())
            keys << it.key();
    }
    return keys;
}

QString ConfigurationPayload::changedPairs(const ConfigurationMap& current, const ConfigurationMap& edited)
{
    QString payload;
    const ConfigurationMap changed = changes(current, edited);
    // QMap iterates in ascending key order, which sets the order of the lines.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        payload += it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n');
    return payload;
}
