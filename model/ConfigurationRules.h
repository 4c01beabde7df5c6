#pragma once

#include "model/ConfigurationMap.h"
#include "model/RuleBreak.h"

#include <QString>

#include <vector>

// What the program knows about each of the router's configuration keys, in one table:
// what kind of value it holds, the value that stands in when the router stores none,
// whether it is secret, whether a user may change it, which key it follows, and from
// which firmware on it exists. The editor, the window and kesp-cli all judge by it.
//
// Problems are reported in English, for the command-line tool; the window speaks of
// fields instead (the editor's own German texts).
class ConfigurationRules
{
public:
    enum class Kind {
        Switch,           // "1" on, "0" off
        NegativeSwitch,   // a ".disabled" key: "0" means the function is on
        Pin,              // empty (no PIN) or 4 to 6 digits
        WifiKey,          // at least 8 characters
        WanAddress,       // a complete address while the WAN port is configured statically
        Address,          // always a complete address
        OptionalAddress,  // empty or a complete address
        DnsList,          // up to two optional addresses separated by one space
        Text,
        Proto,            // "dhcp" or "static"
        Number,           // 0 to 255
        Channel,          // "auto" or 1 to 11
        Forwarding,       // "wan" or "NULL"
        Derived,          // written with the key it follows, never on its own
    };

    struct Rule
    {
        const char* key;
        Kind kind;
        // Stands in for the key when the router stores none; nullptr: the key is only
        // ever written (derived keys), never read.
        const char* defaultValue;
        bool secret;
        // False: shown to the user but not changed by the program.
        bool editable;
        // For derived keys: the key whose change writes this one.
        const char* follows;
        // The key exists only on firmware newer than this revision; nullptr: on all.
        const char* firmwareAfter;
        // The first release that has it, as messages name it.
        const char* firmwareFirst = nullptr;
    };

    static constexpr int minimumPinLength = 4;
    static constexpr int maximumPinLength = 6;
    static constexpr int minimumWifiKeyLength = 8;
    static constexpr int highestChannel = 11;
    static constexpr int highestDhcpNumber = 255;
    // Two DNS servers, as the form has fields for.
    static constexpr int maximumDnsServers = 2;

    static const std::vector<Rule>& rules();
    // nullptr for a key the router does not have.
    static const Rule* rule(QStringView key);
    // Whether the router has the key; what a reader of its configuration keeps.
    static bool isKey(QStringView key);

    static QString defaultValue(const QString& key);
    // The stored value, or the default when the router stores none.
    static QString effectiveValue(const ConfigurationMap& configuration, const QString& key);
    static bool isSecret(QStringView key);
    // A line feed would start another pair on the wire; no C0 control character or DEL
    // has a place in any value.
    static bool hasControlCharacter(const QString& text) { return controlCharacters(text) > 0; }
    static int controlCharacters(const QString& text);
    // Whether the key exists on the firmware of that revision (one that does not
    // parse is a development build and has every key).
    static bool firmwareHas(const QString& key, const QString& firmwareRevision);
    // The first release with the key, for a message; empty when every firmware has it.
    static QString firstFirmwareWith(const QString& key);

    // What a form loaded with the stored value (nothing: the key is absent) gives back
    // when nothing is touched: a switch reads back as "0" or "1", a DHCP start above
    // 255 as "255", a third DNS server not at all. Equal to the stored value exactly
    // when the form can show that value.
    static QString formValue(const QString& key, const ConfigurationMap& stored);

    // The form's values with every key the user did not edit (its value is what the
    // form shows for the stored one) replaced by the stored value, or left out when the
    // router stores none: an apply then writes only what the user changed.
    static ConfigurationMap keepUnedited(const ConfigurationMap& formValues,
                                         const ConfigurationMap& stored);

    // The keys that follow the change: the switch port lists when the WAN port is
    // switched, the empty IMSI when APN detection is switched back on, the emptied WAN
    // addresses when DHCP is switched on. Only what changes against current counts.
    static ConfigurationMap derived(const ConfigurationMap& change, const ConfigurationMap& current);

    // Empty when the change may be written to a router holding current, with firmware
    // of that revision (empty: unknown, no firmware gate applies); otherwise the first
    // broken rule.
    static RuleBreak checkChange(const ConfigurationMap& change, const ConfigurationMap& current,
                               const QString& firmwareRevision = {});
    // The same for a change whose keys that follow are known already (derived(), which a
    // write plan computes once).
    static RuleBreak checkChange(const ConfigurationMap& change, const ConfigurationMap& current,
                                 const QString& firmwareRevision, const ConfigurationMap& follows);
    // What can be judged of one pair without the router's configuration: the key, a
    // control character, the value's kind. A pair that passes may still break a rule
    // that depends on the rest (checkChange).
    static RuleBreak checkValue(const QString& key, const QString& value);

private:
    static RuleBreak checkPairs(const ConfigurationMap& change, const ConfigurationMap& current,
                                const QString& firmwareRevision, const ConfigurationMap& follows, bool whole);
};
