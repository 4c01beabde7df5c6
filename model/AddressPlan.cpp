/*
 * Checks the addresses a configuration change would leave the router with against each other. Plan
 * overlays the change on the current configuration, so each rule reads the resulting values but
 * asks the change which keys it touches. check runs the LAN, WAN and DHCP pool rules in that order
 * and returns the first break. A rule returns empty when a value it needs is not a complete
 * address.
 */
#include "model/AddressPlan.h"

#include "model/ConfigurationKeys.h"
#include "model/ConfigurationRules.h"
#include "model/ConfigurationValues.h"
#include "model/IPv4Address.h"

#include <initializer_list>
#include <optional>

namespace Keys = ConfigurationKeys;
using Reason = RuleBreak::Reason;

namespace {

// The widest and narrowest networks a host and its gateway fit in.
constexpr int widestPrefix = 1;
// Under isHost, a /30 leaves two host addresses, while a /31 or /32 leaves none.
constexpr int narrowestPrefix = 30;

// base is always already masked, which contains and overlaps rely on.
struct Network
{
    quint32 base;
    int prefix;

    // Shifting a 32-bit value by 32 is undefined in C++, so prefix 0 is handled on its own.
    quint32 mask() const { return prefix == 0 ? 0 : ~quint32(0) << (32 - prefix); }
    quint32 broadcast() const { return base | ~mask(); }
    bool contains(quint32 address) const { return (address & mask()) == base; }
    bool isHost(quint32 address) const { return contains(address) && address != base && address != broadcast(); }
    bool overlaps(const Network& other) const
    {
        const Network wider{0, qMin(prefix, other.prefix)};
        return (base & wider.mask()) == (other.base & wider.mask());
    }
    QString text() const { return IPv4Address::text(base) + QLatin1Char('/') + QString::number(prefix); }

    // An address counted on from the network's base, as the DHCP pool is. Within a /24
    // or narrower network, one that runs past the last part is shown as the technician
    // counts it (192.168.1.399), not as the address it wraps to.
    QString offsetText(quint64 offset) const
    {
        const quint64 lastPart = (base & 0xff) + offset;
        if (prefix < 24 || lastPart <= 0xff)
            return IPv4Address::text(quint32(base + offset));
        return IPv4Address::text(base & 0xffffff00u).section(QLatin1Char('.'), 0, 2) + QLatin1Char('.')
               + QString::number(lastPart);
    }
};

class Plan
{
public:
    // resulting_ is the current configuration with every changed key overwritten. change_ is held
    // by reference, so the change must outlive the Plan.
    Plan(const ConfigurationMap& change, const ConfigurationMap& current)
        : change_(change)
        , resulting_(current)
    {
        for (auto it = change.cbegin(); it != change.cend(); ++it)
            resulting_.insert(it.key(), it.value());
    }

    // Read through effectiveValue, so a key that is neither stored nor changed reads as its
    // default.
    QString value(const char* key) const
    {
        return ConfigurationRules::effectiveValue(resulting_, QLatin1String(key));
    }
    std::optional<quint32> address(const char* key) const { return IPv4Address::value(value(key)); }

    bool touches(std::initializer_list<const char*> keys) const
    {
        for (const char* key : keys) {
            if (change_.contains(QLatin1String(key)))
                return true;
        }
        return false;
    }
    // The first of the keys the change touches: the field the user is told about.
    QString blamed(std::initializer_list<const char*> keys) const
    {
        for (const char* key : keys) {
            if (change_.contains(QLatin1String(key)))
                return QLatin1String(key);
        }
        // When the change touches none of the keys, the first key is blamed, so keys must not be
        // empty.
        return QLatin1String(*keys.begin());
    }

    // The network of an address with its netmask; nothing when either is not complete
    // or the mask is not one a host network can have.
    std::optional<Network> network(const char* addressKey, const char* maskKey) const
    {
        const auto host = address(addressKey);
        const auto mask = address(maskKey);
        if (!host || !mask)
            return std::nullopt;
        // A mask without a prefix length, or with one outside /1 to /30, gives no network.
        const auto prefix = IPv4Address::prefixLength(*mask);
        if (!prefix || *prefix < widestPrefix || *prefix > narrowestPrefix)
            return std::nullopt;
        return Network{*host & *mask, *prefix};
    }

    bool wanIsStatic() const
    {
        // Only an enabled WAN using the static protocol has addresses of its own to judge.
        return value(Keys::wanDisabled) == ConfigurationValues::off
            && value(Keys::wanProto) == ConfigurationValues::staticProto;
    }

private:
    const ConfigurationMap& change_;
    ConfigurationMap resulting_;
};

// What no device can have, whatever its network; then the network's own two addresses.
RuleBreak checkHost(const char* key, quint32 address, const std::optional<Network>& network)
{
    const QString text = IPv4Address::text(address);
    const auto reserved = [&](const char* what) {
        return RuleBreak(QLatin1String(key), Reason::ReservedAddress, {text, QLatin1String(what)});
    };
    if (address == 0)
        return reserved("unspecified");
    if (address >> 24 == 127)
        return reserved("loopback");
    if (address >> 28 == 0xe)
        return reserved("multicast");
    if (address == 0xffffffffu)
        return reserved("broadcast");
    // The network and broadcast checks need a usable network; without one, only the reserved
    // ranges are judged.
    if (network && address == network->base)
        return RuleBreak(QLatin1String(key), Reason::NetworkAddress, {text, network->text()});
    if (network && address == network->broadcast())
        return RuleBreak(QLatin1String(key), Reason::BroadcastAddress, {text, network->text()});
    return {};
}

RuleBreak checkLan(const Plan& plan)
{
    // The LAN is judged only when its address or netmask changes.
    if (!plan.touches({Keys::lanAddress, Keys::lanNetmask}))
        return {};
    const auto address = plan.address(Keys::lanAddress);
    if (!address)
        return {};
    return checkHost(Keys::lanAddress, *address, plan.network(Keys::lanAddress, Keys::lanNetmask));
}

RuleBreak checkWan(const Plan& plan)
{
    if (!plan.wanIsStatic())
        return {};
    const std::initializer_list<const char*> setup{Keys::wanAddress, Keys::wanNetmask, Keys::wanProto,
                                                   Keys::wanDisabled};
    // A bad WAN netmask is reported only when the change touches the WAN setup. Otherwise
    // network() yields nothing, and the checks that need it are skipped.
    if (plan.touches(setup)) {
        if (const auto mask = plan.address(Keys::wanNetmask)) {
            const auto prefix = IPv4Address::prefixLength(*mask);
            if (!prefix || *prefix < widestPrefix || *prefix > narrowestPrefix)
                return RuleBreak(QLatin1String(Keys::wanNetmask), Reason::Netmask, {IPv4Address::text(*mask)});
        }
    }
    const auto address = plan.address(Keys::wanAddress);
    if (!address)
        return {};
    const auto wan = plan.network(Keys::wanAddress, Keys::wanNetmask);
    // The WAN address itself is judged only when the WAN setup changed.
    if (plan.touches(setup)) {
        const RuleBreak host = checkHost(Keys::wanAddress, *address, wan);
        if (!host.isEmpty())
            return host;
    }
    const auto lan = plan.network(Keys::lanAddress, Keys::lanNetmask);
    // Overlap is judged when either network's address or mask, or the WAN's mode, changed. When
    // only the mode changed, wanAddress is blamed.
    if (wan && lan
        && plan.touches({Keys::wanAddress, Keys::wanNetmask, Keys::wanProto, Keys::wanDisabled, Keys::lanAddress,
                         Keys::lanNetmask})
        && wan->overlaps(*lan))
        return RuleBreak(plan.blamed({Keys::wanAddress, Keys::wanNetmask, Keys::lanAddress, Keys::lanNetmask}),
                         Reason::SubnetsOverlap, {wan->text(), lan->text()});
    const auto gateway = plan.address(Keys::wanGateway);
    if (wan && gateway
        && plan.touches({Keys::wanGateway, Keys::wanAddress, Keys::wanNetmask, Keys::wanProto, Keys::wanDisabled})) {
        const QString text = IPv4Address::text(*gateway);
        if (*gateway == *address)
            return RuleBreak(QLatin1String(Keys::wanGateway), Reason::GatewayIsOwnAddress, {text});
        if (!wan->isHost(*gateway))
            return RuleBreak(QLatin1String(Keys::wanGateway), Reason::GatewayOutside, {text, wan->text()});
    }
    return {};
}

RuleBreak checkDhcpPool(const Plan& plan)
{
    // Only a DHCP server that runs hands out its pool.
    if (plan.value(Keys::dhcpServerIgnore) != ConfigurationValues::off)
        return {};
    if (!plan.touches({Keys::dhcpStart, Keys::dhcpLimit, Keys::dhcpServerIgnore, Keys::lanAddress, Keys::lanNetmask}))
        return {};
    // A router that stores no start or limit uses its own; nothing to judge then.
    bool startKnown = false;
    bool limitKnown = false;
    // A value that does not parse as an unsigned number counts as not stored.
    const quint64 start = plan.value(Keys::dhcpStart).toUInt(&startKnown);
    const quint64 limit = plan.value(Keys::dhcpLimit).toUInt(&limitKnown);
    if (!startKnown || !limitKnown)
        return {};
    // A start of 0 would put the network address itself first in the pool.
    if (start < 1)
        return RuleBreak(QLatin1String(Keys::dhcpStart), Reason::DhcpPoolStart);
    if (limit < 1)
        return RuleBreak(QLatin1String(Keys::dhcpLimit), Reason::DhcpPoolEmpty);
    const auto lan = plan.network(Keys::lanAddress, Keys::lanNetmask);
    const auto router = plan.address(Keys::lanAddress);
    if (!lan || !router)
        return {};
    const quint64 first = quint64(lan->base) + start;
    const quint64 last = first + limit - 1;
    const QStringList pool{lan->offsetText(start), lan->offsetText(start + limit - 1)};
    // A changed limit is blamed before the start, and the start before the LAN address.
    const std::initializer_list<const char*> pair{Keys::dhcpLimit, Keys::dhcpStart, Keys::lanAddress};
    if (last > lan->broadcast())
        return RuleBreak(plan.blamed(pair), Reason::DhcpPoolOutside, pool + QStringList{lan->text()});
    if (last == lan->broadcast())
        return RuleBreak(plan.blamed(pair), Reason::DhcpPoolHasBroadcast,
                         pool + QStringList{IPv4Address::text(lan->broadcast())});
    // A pool that holds the router's own LAN address is refused, blaming the LAN address first
    // when it changed.
    if (first <= *router && *router <= last)
        return RuleBreak(plan.blamed({Keys::lanAddress, Keys::dhcpStart, Keys::dhcpLimit}), Reason::DhcpPoolHasRouter,
                         pool + QStringList{IPv4Address::text(*router)});
    return {};
}

} // namespace

RuleBreak AddressPlan::check(const ConfigurationMap& change, const ConfigurationMap& current)
{
    const Plan plan(change, current);
    // Only the first break is returned, so a LAN break hides any WAN or pool break.
    for (RuleBreak (*rule)(const Plan&) : {checkLan, checkWan, checkDhcpPool}) {
        RuleBreak broken = rule(plan);
        if (!broken.isEmpty())
            return broken;
    }
    return {};
}
