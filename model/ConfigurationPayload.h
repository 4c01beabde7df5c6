#pragma once

#include "model/ConfigurationMap.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The key=value text in which configuration and status travel: one pair per line,
// each line ended by a line feed, nothing trimmed, quoted or escaped.
//
// A router may send up to 32,000,000 bytes; reading walks the received text once and
// copies only what it keeps, so even the largest answer costs a few times its size.
class ConfigurationPayload
{
public:
    // Whether a reader has a use for a key.
    using KeyFilter = bool (*)(QStringView key);

    // A line is split at its first "=": the key is what stands before it and the value
    // everything after it, "=" included, so a WiFi key or APN password holding "="
    // survives being written and read back. Lines without "=" are dropped; a later
    // line wins over an earlier one with the same key. With a filter, only the keys it
    // accepts are kept: a reader that knows its keys keeps no pile of others.
    static ConfigurationMap parse(QStringView payload, KeyFilter keep = nullptr);

    // Every pair of the payload, read as parse() reads it, in ascending key order: views
    // into payload, which must outlive them. For printing a whole answer without
    // building a map of it.
    struct Pair
    {
        QStringView key;
        QStringView value;
    };
    static std::vector<Pair> sortedPairs(QStringView payload);

    // The pairs of edited whose value differs from current's (a key missing from
    // current counts as empty).
    static ConfigurationMap changes(const ConfigurationMap& current, const ConfigurationMap& edited);

    // The pairs of edited whose value differs from current's (a key missing from
    // current counts as empty), in ascending key order, as payload text.
    static QString changedPairs(const ConfigurationMap& current, const ConfigurationMap& edited);

    // The keys of written that readBack does not hold with the value written: what the
    // router did not take, in ascending key order.
    static QStringList notHeld(const ConfigurationMap& written, const ConfigurationMap& readBack);
};
