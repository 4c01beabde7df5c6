/*
 * Checks configuration values given on the command line against a fixed table that maps each
 * user-editable key to a kind of value, and derives the switch port keys from the WAN switch.
 * check() finds the key in the table and hands the value to checkKind(), which returns an empty
 * string on success or a short rule for the user. checkConfiguration() runs the same check over a
 * whole map, but relaxes or tightens the WAN address rules depending on whether the WAN is static.
 * The table's order is also the order userKeys() reports.
 */
#include "ConfigurationRules.h"

#include <editor/ConfigurationKeys.h>
#include <widgets/IPv4AddressValidator.h>

#include <QRegularExpression>
#include <QStringList>

namespace keys = ConfigurationKeys;

namespace {

// Each kind picks one case in checkKind(); a kind with no case there reaches the final empty
// return and accepts any value.
enum class Kind { Switch, Pin, WifiKey, Address, OptionalAddress, DnsList, Text, Proto, Number, Channel, Forwarding };

struct Rule
{
    const char* key;
    Kind kind;
};

// ruleFor() searches this table linearly, so a key listed twice would only ever get its first
// entry's kind; the order is also what userKeys() returns.
const Rule rules[] = {
    {keys::mobileDisabled, Kind::Switch},
    {keys::minimizeMobileTraffic, Kind::Switch},
    {keys::pinCode, Kind::Pin},
    {keys::apnDetectionDisabled, Kind::Switch},
    {keys::apn, Kind::Text},
    {keys::apnUsername, Kind::Text},
    {keys::apnPassword, Kind::Text},
    {keys::wanDisabled, Kind::Switch},
    {keys::wanProto, Kind::Proto},
    {keys::wanAddress, Kind::Address},
    {keys::wanNetmask, Kind::Address},
    {keys::wanGateway, Kind::OptionalAddress},
    {keys::wanDns, Kind::DnsList},
    {keys::lanAddress, Kind::Address},
    {keys::lanNetmask, Kind::Address},
    {keys::dhcpServerIgnore, Kind::Switch},
    {keys::dhcpStart, Kind::Number},
    {keys::dhcpLimit, Kind::Number},
    {keys::wifiDisabled, Kind::Switch},
    {keys::wifiSsid, Kind::Text},
    {keys::wifiKey, Kind::WifiKey},
    {keys::wifiChannel, Kind::Channel},
    {keys::zepaDisabled, Kind::Switch},
    {keys::lanForwardingDest, Kind::Forwarding},
    {keys::smsCommandsDisabled, Kind::Switch},
};

// Null for any key not in the table, which includes the derived wanSwitchPorts, lanSwitchPorts and
// apnDetectionImsi keys.
const Rule* ruleFor(const QString& key)
{
    for (const Rule& rule : rules) {
        if (key == QLatin1String(rule.key))
            return &rule;
    }
    return nullptr;
}

// The address fields' own rule: four decimal parts of at most three digits, 0 to 255.
bool isIPv4Address(const QString& text)
{
    return IPv4AddressValidator::check(text, false) == QValidator::Acceptable;
}

// The pattern allows only one to three ASCII digits, so signs, spaces and longer zero-padded forms
// such as "0005" fail before the bound is checked; "256" matches the pattern but fails the bound
// of 255.
bool isNumberUpTo(const QString& text, uint maximum)
{
    static const QRegularExpression digits("^[0-9]{1,3}$");
    return digits.match(text).hasMatch() && text.toUInt() <= maximum;
}

// Callers treat an empty result as success and otherwise show the returned sentence after the key.
QString checkKind(Kind kind, const QString& value)
{
    switch (kind) {
    case Kind::Switch:
        return value == "0" || value == "1" ? QString() : "a switch is 0 or 1";
    case Kind::Pin: {
        static const QRegularExpression pin("^[0-9]{4,6}$");
        return value.isEmpty() || pin.match(value).hasMatch() ? QString()
                                                              : "a PIN is 4 to 6 digits, or empty for none";
    }
    case Kind::WifiKey:
        return value.size() >= 8 ? QString() : "a WiFi key has at least 8 characters";
    case Kind::Address:
        return isIPv4Address(value) ? QString() : "an IPv4 address such as 192.168.1.1 is required";
    case Kind::OptionalAddress:
        return value.isEmpty() || isIPv4Address(value) ? QString() : "an IPv4 address or nothing is required";
    case Kind::DnsList: {
        const QStringList servers = value.split(QLatin1Char(' '));
        if (value.isEmpty() || servers.size() > 2)
            return value.isEmpty() ? QString() : "at most two IPv4 addresses separated by one space";
        for (const QString& server : servers) {
            if (!server.isEmpty() && !isIPv4Address(server))
                return "at most two IPv4 addresses separated by one space";
        }
        return {};
    }
    case Kind::Text:
        return value.contains(QLatin1Char('\n')) ? "no line breaks" : QString();
    case Kind::Proto:
        return value == "dhcp" || value == "static" ? QString() : "dhcp or static";
    case Kind::Number:
        return isNumberUpTo(value, 255) ? QString() : "a number from 0 to 255";
    // "0" passes isNumberUpTo but fails the lower bound, and "12" fails the upper one.
    case Kind::Channel:
        return value == "auto" || (isNumberUpTo(value, 11) && value.toUInt() >= 1) ? QString()
                                                                                   : "auto or a channel from 1 to 11";
    case Kind::Forwarding:
        return value == "wan" || value == "NULL" ? QString() : "wan (LAN devices reach the internet) or NULL";
    }
    return {};
}

} // namespace

QString ConfigurationRules::check(const QString& key, const QString& value)
{
    // The derived keys are turned down before the table lookup, with a rule naming the key they
    // follow, so they cannot be set on their own.
    if (key == QLatin1String(keys::wanSwitchPorts) || key == QLatin1String(keys::lanSwitchPorts))
        return QString("follows %1 and is written with it").arg(keys::wanDisabled);
    if (key == QLatin1String(keys::apnDetectionImsi))
        return QString("follows %1 and is written with it").arg(keys::apnDetectionDisabled);
    const Rule* rule = ruleFor(key);
    if (!rule)
        return "not a configuration key of the router";
    return checkKind(rule->kind, value);
}

// Only wanDisabled produces derived values. When it is present, "0" picks the first pair of port
// lists and any other value picks the second; when it is absent, the result is empty.
ConfigurationMap ConfigurationRules::derived(const ConfigurationMap& requested)
{
    ConfigurationMap result;
    if (requested.contains(keys::wanDisabled)) {
        const bool wan = requested.value(keys::wanDisabled) == "0";
        result.insert(keys::wanSwitchPorts, wan ? "1 6t" : "6t");
        result.insert(keys::lanSwitchPorts, wan ? "0 6t" : "0 1 6t");
    }
    return result;
}

bool ConfigurationRules::isSecret(const QString& key)
{
    return key == QLatin1String(keys::pinCode) || key == QLatin1String(keys::apnPassword)
        || key == QLatin1String(keys::wifiKey);
}

// Copies the table's keys in table order; the derived keys are not included.
QStringList ConfigurationRules::userKeys()
{
    QStringList all;
    for (const Rule& rule : rules)
        all.append(QLatin1String(rule.key));
    return all;
}

bool ConfigurationRules::isRouterKey(const QString& key)
{
    return ruleFor(key) || key == QLatin1String(ConfigurationKeys::wanSwitchPorts)
        || key == QLatin1String(ConfigurationKeys::lanSwitchPorts)
        || key == QLatin1String(ConfigurationKeys::apnDetectionImsi);
}

// Example: with wanDisabled absent and wanProto "static", staticWan is true. An empty wanAddress
// then fails as an address, and a map without wanNetmask fails in the second loop. With wanProto
// "dhcp", an empty wanAddress passes.
QString ConfigurationRules::checkConfiguration(const ConfigurationMap& configuration)
{
    // The window collects the WAN addresses empty under DHCP and with port 1 in the LAN;
    // only a static WAN setup needs them, and then it needs both.
    const bool staticWan = configuration.value(keys::wanDisabled, "0") == "0"
                        && configuration.value(keys::wanProto) == "static";
    const auto isWanAddress = [](const QString& key) {
        return key == QLatin1String(keys::wanAddress) || key == QLatin1String(keys::wanNetmask);
    };
    for (auto it = configuration.cbegin(); it != configuration.cend(); ++it) {
        // Only under a non-static WAN do the two address keys skip check(); every other pair goes
        // through check(), so unknown or derived keys still fail here.
        const QString broken = isWanAddress(it.key()) && !staticWan ? checkKind(Kind::OptionalAddress, it.value())
                                                                    : check(it.key(), it.value());
        if (!broken.isEmpty())
            return it.key() + ": " + broken;
    }
    // Runs after the per-pair loop, so a broken value is reported before a missing WAN address.
    // checkKind() on an empty string supplies the address rule's text.
    for (const char* key : {keys::wanAddress, keys::wanNetmask}) {
        if (staticWan && !configuration.contains(key))
            return QString(key) + ": " + checkKind(Kind::Address, QString());
    }
    return {};
}
