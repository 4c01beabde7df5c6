#pragma once

#include "model/ConfigurationMap.h"

#include <QString>

// The key=value text in which configuration and status travel: one pair per line,
// each line ended by a line feed, nothing trimmed, quoted or escaped.
class ConfigurationPayload
{
public:
    // A line is split at its first "=": the key is what stands before it and the value
    // everything after it, "=" included, so a WiFi key or APN password holding "="
    // survives being written and read back. Lines without "=" are dropped; a later
    // line wins over an earlier one with the same key.
    static ConfigurationMap parse(const QString& payload);

    // The pairs of edited whose value differs from current's (a key missing from
    // current counts as empty).
    static ConfigurationMap changes(const ConfigurationMap& current, const ConfigurationMap& edited);

    // The pairs of edited whose value differs from current's (a key missing from
    // current counts as empty), in ascending key order, as payload text.
    static QString changedPairs(const ConfigurationMap& current, const ConfigurationMap& edited);
};
