#include "model/ConfigurationRules.h"

#include "model/ConfigurationKeys.h"
#include "model/FirmwareVersion.h"
#include "model/IPv4Address.h"

#include <QRegularExpression>
#include <QStringList>

namespace Keys = ConfigurationKeys;
using Kind = ConfigurationRules::Kind;

namespace {

const QString on = QStringLiteral("1");
const QString off = QStringLiteral("0");
const QString dhcp = QStringLiteral("dhcp");
const QString staticProto = QStringLiteral("static");
const QString automaticChannel = QStringLiteral("auto");

// The newest firmware that cannot minimise the mobile traffic.
constexpr char lastFirmwareWithoutTrafficMinimising[] = "2.0.0-beta1";

// Port 1 belongs either to the WAN or to the LAN switch group. The port lists are the
// router's own notation; the program only picks one of two fixed pairs.
const QString wanPortsWithPort1 = QStringLiteral("1 6t");
const QString wanPortsWithoutPort1 = QStringLiteral("6t");
const QString lanPortsWithoutPort1 = QStringLiteral("0 6t");
const QString lanPortsWithPort1 = QStringLiteral("0 1 6t");

const std::vector<ConfigurationRules::Rule> table = {
    // key                             kind                  default  secret editable follows                     firmware after
    {Keys::mobileDisabled,             Kind::Switch,         "0",     false, true,  nullptr,                      nullptr},
    {Keys::minimizeMobileTraffic,      Kind::Switch,         "0",     false, true,  nullptr,                      lastFirmwareWithoutTrafficMinimising},
    {Keys::pinCode,                    Kind::Pin,            "",      true,  true,  nullptr,                      nullptr},
    {Keys::apnDetectionDisabled,       Kind::NegativeSwitch, "0",     false, true,  nullptr,                      nullptr},
    {Keys::apnDetectionImsi,           Kind::Derived,        nullptr, false, false, Keys::apnDetectionDisabled,   nullptr},
    {Keys::apn,                        Kind::Text,           "",      false, true,  nullptr,                      nullptr},
    {Keys::apnUsername,                Kind::Text,           "",      false, true,  nullptr,                      nullptr},
    {Keys::apnPassword,                Kind::Text,           "",      true,  true,  nullptr,                      nullptr},
    {Keys::wanDisabled,                Kind::NegativeSwitch, "0",     false, true,  nullptr,                      nullptr},
    {Keys::wanSwitchPorts,             Kind::Derived,        nullptr, false, false, Keys::wanDisabled,            nullptr},
    {Keys::lanSwitchPorts,             Kind::Derived,        nullptr, false, false, Keys::wanDisabled,            nullptr},
    {Keys::wanProto,                   Kind::Proto,          "dhcp",  false, true,  nullptr,                      nullptr},
    {Keys::wanAddress,                 Kind::WanAddress,     "",      false, true,  nullptr,                      nullptr},
    {Keys::wanNetmask,                 Kind::WanAddress,     "",      false, true,  nullptr,                      nullptr},
    {Keys::wanGateway,                 Kind::OptionalAddress, "",     false, true,  nullptr,                      nullptr},
    {Keys::wanDns,                     Kind::DnsList,        "",      false, true,  nullptr,                      nullptr},
    {Keys::lanAddress,                 Kind::Address,        "",      false, true,  nullptr,                      nullptr},
    {Keys::lanNetmask,                 Kind::Address,        "",      false, false, nullptr,                      nullptr},
    {Keys::dhcpServerIgnore,           Kind::NegativeSwitch, "0",     false, true,  nullptr,                      nullptr},
    {Keys::dhcpStart,                  Kind::Number,         "",      false, true,  nullptr,                      nullptr},
    {Keys::dhcpLimit,                  Kind::Number,         "",      false, true,  nullptr,                      nullptr},
    {Keys::wifiDisabled,               Kind::NegativeSwitch, "1",     false, true,  nullptr,                      nullptr},
    {Keys::wifiSsid,                   Kind::Text,           "",      false, true,  nullptr,                      nullptr},
    {Keys::wifiKey,                    Kind::WifiKey,        "",      true,  true,  nullptr,                      nullptr},
    {Keys::wifiChannel,                Kind::Channel,        "0",     false, true,  nullptr,                      nullptr},
    {Keys::zepaDisabled,               Kind::NegativeSwitch, "0",     false, true,  nullptr,                      nullptr},
    {Keys::lanForwardingDest,          Kind::Forwarding,     "wan",   false, true,  nullptr,                      nullptr},
    {Keys::smsCommandsDisabled,        Kind::NegativeSwitch, "0",     false, true,  nullptr,                      nullptr},
};

// Unsigned decimal; anything else, empty included, counts as 0.
uint unsignedNumber(const QString& text)
{
    bool ok = false;
    const uint number = text.toUInt(&ok, 10);
    return ok ? number : 0;
}

bool isNumberUpTo(const QString& text, uint maximum)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    return digits.match(text).hasMatch() && text.toUInt() <= maximum;
}

// Two fields, split at every single space keeping empty parts: a lone second server
// is written with a leading space and comes back into its own field.
QString dnsFormValue(const QString& stored)
{
    const QStringList servers = stored.split(QLatin1Char(' '));
    QString value = servers.value(0);
    if (!servers.value(1).isEmpty())
        value += QLatin1Char(' ') + servers.value(1);
    return value;
}

bool wanIsStatic(const ConfigurationMap& configuration)
{
    return ConfigurationRules::effectiveValue(configuration, Keys::wanDisabled) == off
        && ConfigurationRules::effectiveValue(configuration, Keys::wanProto) == staticProto;
}

QString checkKind(Kind kind, const QString& value, const ConfigurationMap& resulting)
{
    switch (kind) {
    case Kind::Switch:
    case Kind::NegativeSwitch:
        return value == off || value == on ? QString() : QStringLiteral("a switch is 0 or 1");
    case Kind::Pin: {
        static const QRegularExpression pin(QStringLiteral("^[0-9]{%1,%2}$")
                                                .arg(ConfigurationRules::minimumPinLength)
                                                .arg(ConfigurationRules::maximumPinLength));
        return value.isEmpty() || pin.match(value).hasMatch()
                   ? QString()
                   : QStringLiteral("a PIN is %1 to %2 digits, or empty for none")
                         .arg(ConfigurationRules::minimumPinLength)
                         .arg(ConfigurationRules::maximumPinLength);
    }
    case Kind::WifiKey:
        return value.size() >= ConfigurationRules::minimumWifiKeyLength
                   ? QString()
                   : QStringLiteral("a WiFi key has at least %1 characters")
                         .arg(ConfigurationRules::minimumWifiKeyLength);
    case Kind::WanAddress:
        if (wanIsStatic(resulting))
            return IPv4Address::isComplete(value)
                       ? QString()
                       : QStringLiteral("an IPv4 address such as 192.168.1.1 is required while "
                                        "the WAN port is configured statically");
        return value.isEmpty() || IPv4Address::isComplete(value)
                   ? QString()
                   : QStringLiteral("an IPv4 address or nothing is required");
    case Kind::Address:
        return IPv4Address::isComplete(value)
                   ? QString()
                   : QStringLiteral("an IPv4 address such as 192.168.1.1 is required");
    case Kind::OptionalAddress:
        return value.isEmpty() || IPv4Address::isComplete(value)
                   ? QString()
                   : QStringLiteral("an IPv4 address or nothing is required");
    case Kind::DnsList: {
        const QStringList servers = value.split(QLatin1Char(' '));
        bool ok = servers.size() <= ConfigurationRules::maximumDnsServers;
        for (const QString& server : servers)
            ok = ok && IPv4Address::check(server, true) == IPv4Address::State::Complete;
        return ok ? QString()
                  : QStringLiteral("at most two IPv4 addresses separated by one space");
    }
    case Kind::Text:
        return {};
    case Kind::Proto:
        return value == dhcp || value == staticProto ? QString() : QStringLiteral("dhcp or static");
    case Kind::Number:
        return isNumberUpTo(value, ConfigurationRules::highestDhcpNumber)
                   ? QString()
                   : QStringLiteral("a number from 0 to %1").arg(ConfigurationRules::highestDhcpNumber);
    case Kind::Channel:
        return value == automaticChannel
                       || (isNumberUpTo(value, ConfigurationRules::highestChannel) && value.toUInt() >= 1)
                   ? QString()
                   : QStringLiteral("auto or a channel from 1 to %1").arg(ConfigurationRules::highestChannel);
    case Kind::Forwarding:
        return value == QLatin1String("wan") || value == QLatin1String("NULL")
                   ? QString()
                   : QStringLiteral("wan (LAN devices reach the internet) or NULL");
    case Kind::Derived:
        return {};
    }
    return {};
}

} // namespace

const std::vector<ConfigurationRules::Rule>& ConfigurationRules::rules()
{
    return table;
}

const ConfigurationRules::Rule* ConfigurationRules::rule(QStringView key)
{
    for (const Rule& r : table) {
        if (key == QLatin1String(r.key))
            return &r;
    }
    return nullptr;
}

bool ConfigurationRules::isKey(QStringView key)
{
    return rule(key) != nullptr;
}

QString ConfigurationRules::defaultValue(const QString& key)
{
    const Rule* r = rule(key);
    return r && r->defaultValue ? QString::fromLatin1(r->defaultValue) : QString();
}

QString ConfigurationRules::effectiveValue(const ConfigurationMap& configuration, const QString& key)
{
    const auto it = configuration.constFind(key);
    return it != configuration.cend() ? it.value() : defaultValue(key);
}

bool ConfigurationRules::isSecret(QStringView key)
{
    const Rule* r = rule(key);
    return r && r->secret;
}

bool ConfigurationRules::hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

bool ConfigurationRules::firmwareHas(const QString& key, const QString& firmwareRevision)
{
    const Rule* r = rule(key);
    if (!r || !r->firmwareAfter)
        return true;
    const FirmwareVersion revision(firmwareRevision.toUtf8());
    return !revision.isValid() || FirmwareVersion(r->firmwareAfter) < revision;
}

QString ConfigurationRules::formValue(const QString& key, const ConfigurationMap& stored)
{
    const Rule* r = rule(key);
    const QString value = effectiveValue(stored, key);
    if (!r)
        return value;
    switch (r->kind) {
    case Kind::Switch:
        return value == on ? on : off;
    case Kind::NegativeSwitch:
        return value == off ? off : on;
    case Kind::Proto:
        return value == dhcp ? dhcp : staticProto;
    case Kind::Forwarding:
        return value == QLatin1String("wan") ? value : QStringLiteral("NULL");
    case Kind::Number:
        return QString::number(qMin(unsignedNumber(value), uint(highestDhcpNumber)));
    case Kind::Channel: {
        const uint channel = unsignedNumber(value);
        if (channel == 0)
            return automaticChannel;
        // The form offers no higher channel and hands such a value back untouched.
        return channel <= uint(highestChannel) ? QString::number(channel) : value;
    }
    case Kind::DnsList:
        return dnsFormValue(value);
    default:
        return value;
    }
}

ConfigurationMap ConfigurationRules::keepUnedited(const ConfigurationMap& formValues,
                                                  const ConfigurationMap& stored)
{
    ConfigurationMap result = formValues;
    for (auto it = formValues.cbegin(); it != formValues.cend(); ++it) {
        const Rule* r = rule(it.key());
        if (!r || r->follows || it.value() != formValue(it.key(), stored))
            continue;
        const auto storedValue = stored.constFind(it.key());
        if (storedValue != stored.cend())
            result.insert(it.key(), storedValue.value());
        else
            result.remove(it.key());
    }
    return result;
}

ConfigurationMap ConfigurationRules::derived(const ConfigurationMap& change, const ConfigurationMap& current)
{
    ConfigurationMap result;
    const auto switchedTo = [&](const char* key) -> QString {
        // Neither the stored value nor what the form shows for it is a switch.
        const auto it = change.constFind(QLatin1String(key));
        if (it == change.cend() || it.value() == effectiveValue(current, QLatin1String(key))
            || it.value() == formValue(QLatin1String(key), current))
            return {};
        return it.value();
    };

    const QString wan = switchedTo(Keys::wanDisabled);
    if (!wan.isEmpty()) {
        const bool port1IsWan = wan == off;
        result.insert(Keys::wanSwitchPorts, port1IsWan ? wanPortsWithPort1 : wanPortsWithoutPort1);
        result.insert(Keys::lanSwitchPorts, port1IsWan ? lanPortsWithoutPort1 : lanPortsWithPort1);
    }
    // Switching detection back on clears what the router's earlier detection recorded.
    if (switchedTo(Keys::apnDetectionDisabled) == off)
        result.insert(Keys::apnDetectionImsi, QString());
    // A static setup does not linger under DHCP, where it would pass for the lease.
    if (switchedTo(Keys::wanProto) == dhcp) {
        for (const char* key : {Keys::wanAddress, Keys::wanNetmask, Keys::wanGateway, Keys::wanDns})
            result.insert(key, QString());
    }
    return result;
}

ConfigurationRules::RuleBreak ConfigurationRules::checkValue(const QString& key, const QString& value)
{
    return checkPairs({{key, value}}, {}, {}, false);
}

ConfigurationRules::RuleBreak ConfigurationRules::checkChange(const ConfigurationMap& change, const ConfigurationMap& current,
                                        const QString& firmwareRevision)
{
    return checkPairs(change, current, firmwareRevision, true);
}

ConfigurationRules::RuleBreak ConfigurationRules::checkPairs(const ConfigurationMap& change, const ConfigurationMap& current,
                                       const QString& firmwareRevision, bool whole)
{
    ConfigurationMap resulting = current;
    for (auto it = change.cbegin(); it != change.cend(); ++it)
        resulting.insert(it.key(), it.value());
    const ConfigurationMap follows = derived(change, current);

    for (auto it = change.cbegin(); it != change.cend(); ++it) {
        const QString& key = it.key();
        const auto broken = [&key](const QString& rule) { return RuleBreak{key, rule}; };
        if (hasControlCharacter(key) || hasControlCharacter(it.value()))
            return broken(QStringLiteral("no line breaks or other control characters"));
        const Rule* r = rule(key);
        if (!r)
            return broken(QStringLiteral("not a configuration key of the router"));
        if (r->follows) {
            const auto expected = follows.constFind(key);
            if (expected == follows.cend() || expected.value() != it.value())
                return broken(QStringLiteral("follows %1 and is written with it").arg(r->follows));
            continue;
        }
        if (!r->editable)
            return broken(QStringLiteral("shown, but not changed by this program"));
        if (!firmwareRevision.isEmpty() && !firmwareHas(key, firmwareRevision))
            return broken(QStringLiteral("needs firmware newer than %1").arg(r->firmwareAfter));
        const QString problem = checkKind(r->kind, it.value(), resulting);
        if (!problem.isEmpty())
            return broken(problem);
    }
    if (!whole)
        return {};
    // Switching to a static setup (or the WAN port on with one) needs the addresses it
    // runs on, whether or not the change brings them.
    for (const char* key : {Keys::wanAddress, Keys::wanNetmask}) {
        if (change.contains(QLatin1String(key)))
            continue;
        const QString problem = checkKind(Kind::WanAddress, effectiveValue(resulting, QLatin1String(key)), resulting);
        if (!problem.isEmpty() && !checkKind(Kind::WanAddress, effectiveValue(current, QLatin1String(key)), current).isEmpty())
            continue;   // broken before the change already; not this change's doing
        if (!problem.isEmpty())
            return RuleBreak{QLatin1String(key), problem};
    }
    return {};
}
