#pragma once

#include <controller/ConfigurationMap.h>

#include <QString>
#include <QStringList>

// What the window lets a user write, for values given on the command line: only the
// keys the window edits, switches "0"/"1", complete IPv4 addresses, a PIN of 4 to 6
// digits, a WiFi key of at least 8 characters, and the few fixed choices.
class ConfigurationRules
{
public:
    // Empty when value may be written to key, otherwise the rule it breaks.
    static QString check(const QString& key, const QString& value);
    // Empty when every pair of a whole configuration may be written, otherwise the first
    // broken rule as "key: rule". Unlike check(), the WAN addresses may be empty unless
    // the configuration sets up the WAN port statically, and then they must be there.
    static QString checkConfiguration(const ConfigurationMap& configuration);
    // The keys the window derives instead of letting them be edited, for the requested
    // values: the switch port lists follow whether port 1 is the WAN port.
    static ConfigurationMap derived(const ConfigurationMap& requested);
    // The PIN, the APN password and the WiFi key.
    static bool isSecret(const QString& key);
    // The keys a user sets, in the order of the window's pages.
    static QStringList userKeys();
    // Those and the keys the window derives from them.
    static bool isRouterKey(const QString& key);
};
