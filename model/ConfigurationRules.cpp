/*
 * Holds one table of rules for the router's configuration keys and judges values and whole changes
 * against it. Every lookup goes through rule(), a linear search of that table, and
 * effectiveValue() fills in a key's default when the configuration stores none. formValue() and
 * keepUnedited() use these to tell a form field the user edited from one that only shows the
 * stored value. derived() computes the keys that follow a change. checkPairs() is reached through
 * checkValue() and both checkChange() overloads; it checks control characters, the table, the
 * firmware gate and each value's kind, and for a whole change it also checks the WAN addresses,
 * the WiFi key and AddressPlan::check, stopping at the first broken rule.
 */
#include "model/ConfigurationRules.h"

#include "model/AddressPlan.h"
#include "model/ConfigurationKeys.h"
#include "model/ConfigurationValues.h"
#include "model/FirmwareVersion.h"
#include "model/IPv4Address.h"

#include <QRegularExpression>
#include <QStringList>

namespace Keys = ConfigurationKeys;
using Kind = ConfigurationRules::Kind;

namespace {

using namespace ConfigurationValues;

// The newest firmware that cannot minimise the mobile traffic, and the release after it.
constexpr char lastFirmwareWithoutTrafficMinimising[] = "2.0.0-beta1";
constexpr char firstFirmwareMinimisingTraffic[] = "2.0.0-beta2";

// Port 1 belongs either to the WAN or to the LAN switch group. The port lists are the
// router's own notation; the program only picks one of two fixed pairs.
const QString wanPortsWithPort1 = QStringLiteral("1 6t");
// derived() writes one of these two pairs: WAN on ("0") moves port 1 into the WAN list and out of
// the LAN list, and WAN off does the reverse.
const QString wanPortsWithoutPort1 = QStringLiteral("6t");
const QString lanPortsWithoutPort1 = QStringLiteral("0 6t");
const QString lanPortsWithPort1 = QStringLiteral("0 1 6t");

// There is one row per key, and rule() returns the first row whose key matches. Rows with seven
// values leave firmwareFirst at nullptr, so only minimizeMobileTraffic names both its last release
// without the key and its first release with it. Derived rows have no default and are not
// editable, and checkPairs() accepts them only when their value equals what the change derives.
const std::vector<ConfigurationRules::Rule> table = {
    // key                             kind                  default  secret editable follows                     firmware after
    {Keys::mobileDisabled,             Kind::Switch,         "0",     false, true,  nullptr,                      nullptr},
    {Keys::minimizeMobileTraffic,      Kind::Switch,         "0",     false, true,  nullptr,                      lastFirmwareWithoutTrafficMinimising, firstFirmwareMinimisingTraffic},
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
    // The base is fixed at 10, so "0x10" or "-1" fail to parse and give 0 rather than a number.
    const uint number = text.toUInt(&ok, 10);
    return ok ? number : 0;
}

// The text must be one to three ASCII digits and then no more than maximum. With 255, "255" and
// "007" pass, while "256", "0255" and the empty string do not.
bool isNumberUpTo(const QString& text, uint maximum)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    return digits.match(text).hasMatch() && text.toUInt() <= maximum;
}

// What the two fields give back for the stored list: a third server is dropped.
QString dnsFormValue(const QString& stored)
{
    // Splitting "a b c" gives three parts, and only the first two are rejoined. A stored " b"
    // comes back as " b", because its empty first part is passed on.
    const QStringList servers = dnsServers(stored);
    return dnsList(servers.value(0), servers.value(1));
}

// This goes by effective values, so an absent wanDisabled counts as "0" (WAN on) and an absent
// wanProto counts as its default "dhcp".
bool wanIsStatic(const ConfigurationMap& configuration)
{
    return ConfigurationRules::effectiveValue(configuration, Keys::wanDisabled) == off
        && ConfigurationRules::effectiveValue(configuration, Keys::wanProto) == staticProto;
}

using Reason = RuleBreak::Reason;

// Judges one value by its kind alone. The exception is WanAddress, which also reads wanDisabled
// and wanProto from resulting, the configuration as it would stand after the change. Text and
// Derived always pass here; derived keys are judged against the follows map in checkPairs()
// instead.
Reason checkKind(Kind kind, const QString& value, const ConfigurationMap& resulting)
{
    switch (kind) {
    case Kind::Switch:
    case Kind::NegativeSwitch:
        return value == off || value == on ? Reason::None : Reason::Switch;
    case Kind::Pin: {
        // The pattern is built once, on first use, from the length constants: digits only, between
        // minimumPinLength and maximumPinLength of them.
        static const QRegularExpression pin(QStringLiteral("^[0-9]{%1,%2}$")
                                                .arg(ConfigurationRules::minimumPinLength)
                                                .arg(ConfigurationRules::maximumPinLength));
        // An empty PIN passes and means no PIN; "123" and "12a4" break.
        return value.isEmpty() || pin.match(value).hasMatch() ? Reason::None : Reason::Pin;
    }
    case Kind::WifiKey:
        // Only the length counts, in UTF-16 code units; which characters make up the key is not
        // checked here.
        return value.size() >= ConfigurationRules::minimumWifiKeyLength ? Reason::None : Reason::WifiKey;
    case Kind::WanAddress:
        // Example: a change setting wanProto to "static" on a router with wanDisabled "0" makes an
        // empty wanAddress a WanAddressRequired break, while under DHCP the same empty value
        // passes.
        if (wanIsStatic(resulting))
            return IPv4Address::isComplete(value) ? Reason::None : Reason::WanAddressRequired;
        return value.isEmpty() || IPv4Address::isComplete(value) ? Reason::None : Reason::OptionalAddress;
    case Kind::Address:
        return IPv4Address::isComplete(value) ? Reason::None : Reason::Address;
    case Kind::OptionalAddress:
        return value.isEmpty() || IPv4Address::isComplete(value) ? Reason::None : Reason::OptionalAddress;
    case Kind::DnsList: {
        const QStringList servers = dnsServers(value);
        // Splitting always yields at least one part, so an empty list is a single empty part. "a b
        // c" is three parts and fails the limit of two. Every part, empty ones included, must
        // still come back Complete from IPv4Address::check called with true.
        bool ok = servers.size() <= ConfigurationRules::maximumDnsServers;
        for (const QString& server : servers)
            ok = ok && IPv4Address::check(server, true) == IPv4Address::State::Complete;
        return ok ? Reason::None : Reason::DnsList;
    }
    case Kind::Text:
        return Reason::None;
    case Kind::Proto:
        return value == dhcp || value == staticProto ? Reason::None : Reason::Proto;
    case Kind::Number:
        return isNumberUpTo(value, ConfigurationRules::highestDhcpNumber) ? Reason::None : Reason::Number;
    case Kind::Channel:
        // "0" passes the digit test but fails the lower bound, and "12" fails both, so each breaks
        // as Channel.
        return value == automaticChannel
                       || (isNumberUpTo(value, ConfigurationRules::highestChannel) && value.toUInt() >= 1)
                   ? Reason::None
                   : Reason::Channel;
    case Kind::Forwarding:
        return value == forwardToWan || value == forwardNowhere ? Reason::None : Reason::Forwarding;
    case Kind::Derived:
        return Reason::None;
    }
    // Reached only for a value outside the enumerators, since every enumerator has a case above.
    return Reason::None;
}

} // namespace

const std::vector<ConfigurationRules::Rule>& ConfigurationRules::rules()
{
    return table;
}

// Compares the key against each row's Latin-1 name in table order and gives nullptr when no row
// matches.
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
    // Gives a null string for an unknown key, and also for a derived key, whose row has no
    // default.
    return r && r->defaultValue ? QString::fromLatin1(r->defaultValue) : QString();
}

QString ConfigurationRules::effectiveValue(const ConfigurationMap& configuration, const QString& key)
{
    const auto it = configuration.constFind(key);
    // A key that is present with an empty value keeps that empty value; the default applies only
    // when the key is absent. Example: an absent wifiDisabled gives "1", while one stored as ""
    // gives "".
    return it != configuration.cend() ? it.value() : defaultValue(key);
}

bool ConfigurationRules::isSecret(QStringView key)
{
    const Rule* r = rule(key);
    return r && r->secret;
}

int ConfigurationRules::controlCharacters(const QString& text)
{
    int count = 0;
    for (const QChar c : text) {
        // Counts every C0 control, tab, CR and LF included, and DEL, once per occurrence, so
        // "a\r\nb" gives 2.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            ++count;
    }
    return count;
}

QString ConfigurationRules::firstFirmwareWith(const QString& key)
{
    const Rule* r = rule(key);
    // In the table only minimizeMobileTraffic has a firmwareFirst, so every other key gives an
    // empty string.
    return r && r->firmwareFirst ? QLatin1String(r->firmwareFirst) : QString();
}

bool ConfigurationRules::firmwareHas(const QString& key, const QString& firmwareRevision)
{
    const Rule* r = rule(key);
    // Without a rule or a firmwareAfter there is no gate, so unknown keys pass here as well.
    if (!r || !r->firmwareAfter)
        return true;
    const FirmwareVersion revision(firmwareRevision.toUtf8());
    // A revision that FirmwareVersion rejects counts as having every key. Otherwise the comparison
    // is strict, so the revision named in firmwareAfter itself, "2.0.0-beta1" for
    // minimizeMobileTraffic, lacks the key.
    return !revision.isValid() || FirmwareVersion(r->firmwareAfter) < revision;
}

QString ConfigurationRules::formValue(const QString& key, const ConfigurationMap& stored)
{
    const Rule* r = rule(key);
    // The value is read before the kind is known, so an unknown key still gets its stored value,
    // or an empty string.
    const QString value = effectiveValue(stored, key);
    if (!r)
        return value;
    switch (r->kind) {
    case Kind::Switch:
        // Anything but exactly "1" reads back as "0". A stored "yes" therefore shows as "0", and
        // keepUnedited then keeps "yes" as long as the form still says "0".
        return value == on ? on : off;
    case Kind::NegativeSwitch:
        // Only exactly "0" reads back as "0" here; anything else comes back as "1".
        return value == off ? off : on;
    case Kind::Proto:
        return value == dhcp ? dhcp : staticProto;
    case Kind::Forwarding:
        // Anything but "wan" reads back as "NULL".
        return value == forwardToWan ? QString(forwardToWan) : QString(forwardNowhere);
    case Kind::Number:
        // Example: "300" gives "255", and "abc" or "" gives "0".
        return QString::number(qMin(unsignedNumber(value), uint(highestDhcpNumber)));
    case Kind::Channel: {
        // An empty, non-numeric or "0" value reads back as "auto", while "13" comes back unchanged
        // as "13".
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
    // Starts from the form's values, so edited keys and keys without a rule pass through as the
    // form gave them.
    ConfigurationMap result = formValues;
    for (auto it = formValues.cbegin(); it != formValues.cend(); ++it) {
        const Rule* r = rule(it.key());
        // Keys without a rule and derived keys are never replaced. Any other key whose form value
        // equals formValue() for the stored configuration counts as unedited.
        if (!r || r->follows || it.value() != formValue(it.key(), stored))
            continue;
        const auto storedValue = stored.constFind(it.key());
        // Example: with wifiDisabled absent from stored and the form sending its default "1", the
        // key is removed, so an apply writes nothing for it.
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

    // Example: with current wanDisabled "0" and the change setting "1", wan is "1" and port1IsWan
    // is false, so wanSwitchPorts gets "6t" and lanSwitchPorts gets "0 1 6t".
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
        // All four keys are inserted with empty values rather than left out, so the write clears
        // them on the router.
        for (const char* key : {Keys::wanAddress, Keys::wanNetmask, Keys::wanGateway, Keys::wanDns})
            result.insert(key, QString());
    }
    return result;
}

RuleBreak ConfigurationRules::checkValue(const QString& key, const QString& value)
{
    // Checks the one pair with an empty current configuration, no firmware revision and whole set
    // to false, so only the per-pair checks run. follows is what this pair derives by itself, so a
    // derived key sent alone always breaks Follows.
    const ConfigurationMap change{{key, value}};
    return checkPairs(change, {}, {}, derived(change, {}), false);
}

RuleBreak ConfigurationRules::checkChange(const ConfigurationMap& change, const ConfigurationMap& current,
                                          const QString& firmwareRevision)
{
    // This overload derives follows itself. The overload below compares derived keys against the
    // map it is given, so that map has to equal derived(change, current) for them to pass.
    return checkPairs(change, current, firmwareRevision, derived(change, current), true);
}

RuleBreak ConfigurationRules::checkChange(const ConfigurationMap& change, const ConfigurationMap& current,
                                          const QString& firmwareRevision, const ConfigurationMap& follows)
{
    return checkPairs(change, current, firmwareRevision, follows, true);
}

RuleBreak ConfigurationRules::checkPairs(const ConfigurationMap& change, const ConfigurationMap& current,
                                         const QString& firmwareRevision, const ConfigurationMap& follows,
                                         bool whole)
{
    // The whole change is merged before any pair is judged, so a WanAddress value sees a wanProto
    // from the same change regardless of key order.
    ConfigurationMap resulting = current;
    for (auto it = change.cbegin(); it != change.cend(); ++it)
        resulting.insert(it.key(), it.value());

    for (auto it = change.cbegin(); it != change.cend(); ++it) {
        const QString& key = it.key();
        // Both the key and its value are checked, and the first failing pair in the change's
        // iteration order decides the result.
        if (hasControlCharacter(key) || hasControlCharacter(it.value()))
            return RuleBreak(key, Reason::ControlCharacter);
        const Rule* r = rule(key);
        if (!r)
            return RuleBreak(key, Reason::UnknownKey);
        if (r->follows) {
            const auto expected = follows.constFind(key);
            // A derived key must carry exactly the derived value; the break names the key it
            // follows.
            if (expected == follows.cend() || expected.value() != it.value())
                return RuleBreak(key, Reason::Follows, {QLatin1String(r->follows)});
            continue;
        }
        if (!r->editable)
            return RuleBreak(key, Reason::ReadOnly);
        // An empty revision skips the firmware gate altogether.
        if (!firmwareRevision.isEmpty() && !firmwareHas(key, firmwareRevision))
            return RuleBreak(key, Reason::NeedsNewerFirmware, {QLatin1String(r->firmwareAfter)});
        const Reason problem = checkKind(r->kind, it.value(), resulting);
        if (problem != Reason::None)
            return RuleBreak(key, problem);
    }
    // checkValue() stops here. Whole changes go on to the WAN addresses the change leaves out,
    // then the WiFi key when WiFi is switched on, then AddressPlan::check.
    if (!whole)
        return {};
    // Switching to a static setup (or the WAN port on with one) needs the addresses it
    // runs on, whether or not the change brings them.
    for (const char* key : {Keys::wanAddress, Keys::wanNetmask}) {
        if (change.contains(QLatin1String(key)))
            continue;
        // Example: current has wanProto "dhcp" and no wanAddress, and a change sets only wanProto
        // to "static". wanAddress is then empty in resulting, which is a WanAddressRequired break.
        // Had current already been static with no address, the same break would have held before
        // the change and is skipped.
        const Reason problem = checkKind(Kind::WanAddress, effectiveValue(resulting, QLatin1String(key)), resulting);
        if (problem != Reason::None
            && checkKind(Kind::WanAddress, effectiveValue(current, QLatin1String(key)), current) != Reason::None)
            continue;   // broken before the change already; not this change's doing
        if (problem != Reason::None)
            return RuleBreak(QLatin1String(key), problem);
    }
    // Switching WiFi on needs a key that holds, whether or not the change brings one.
    // Judged against a router's configuration only: a file read on its own (current
    // empty) may leave the key to the router it is applied to.
    if (!current.isEmpty() && change.contains(QLatin1String(Keys::wifiDisabled)) && !change.contains(QLatin1String(Keys::wifiKey))
        && effectiveValue(resulting, QLatin1String(Keys::wifiDisabled)) == off
        && checkKind(Kind::WifiKey, effectiveValue(resulting, QLatin1String(Keys::wifiKey)), resulting) != Reason::None)
        return RuleBreak(QLatin1String(Keys::wifiKey), Reason::WifiKey);
    // How the addresses work together.
    return AddressPlan::check(change, current);
}
