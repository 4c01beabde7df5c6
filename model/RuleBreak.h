#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// A rule that a change to a router's configuration breaks: which key, which rule, and
// the numbers the rule names. Said once in English for the command-line tool (rule(),
// text()) and once in German for the window (sentence()); nobody takes the words apart
// again. Values are never part of it: they may be secrets.
class RuleBreak
{
    Q_DECLARE_TR_FUNCTIONS(RuleBreak)

public:
    enum class Reason {
        None,
        ControlCharacter,    // a line break or another control character in key or value
        UnknownKey,          // not a key of the router
        Follows,             // a derived key out of step; details: the key it follows
        ReadOnly,            // shown, but not changed by the program
        NeedsNewerFirmware,  // details: the newest firmware without the key
        Switch,
        Pin,
        WifiKey,
        WanAddressRequired,  // a static WAN setup needs the address
        OptionalAddress,     // an address or nothing
        Address,             // an address
        DnsList,
        Proto,
        Number,
        Channel,
        Forwarding,
        // How the addresses work together; details name the addresses and networks.
        NetworkAddress,      // details: address, network
        BroadcastAddress,    // details: address, network
        ReservedAddress,     // details: address, what it is ("unspecified", "loopback", "multicast", "broadcast")
        Netmask,             // details: netmask
        SubnetsOverlap,      // details: WAN network, LAN network
        GatewayOutside,      // details: gateway, WAN network
        GatewayIsOwnAddress, // details: gateway
        DhcpPoolOutside,     // details: first, last, LAN network
        DhcpPoolHasBroadcast, // details: first, last, broadcast address
        DhcpPoolHasRouter,   // details: first, last, the router's LAN address
        DhcpPoolStart,       // the pool begins at the network address
        DhcpPoolEmpty,       // no address in the pool
    };
    static constexpr Reason lastReason = Reason::DhcpPoolEmpty;

    RuleBreak() = default;
    RuleBreak(QString key, Reason reason, QStringList details = {})
        : key_(std::move(key)), reason_(reason), details_(std::move(details))
    {
    }

    bool isEmpty() const { return reason_ == Reason::None; }
    const QString& key() const { return key_; }
    Reason reason() const { return reason_; }
    const QStringList& details() const { return details_; }

    // The rule in English, as kesp-cli says it after the key.
    QString rule() const;
    // "key: rule".
    QString text() const { return isEmpty() ? QString() : key_ + QStringLiteral(": ") + rule(); }
    // The rule in German, as the window says it under the field's name.
    QString sentence() const;

    bool operator==(const RuleBreak& other) const
    {
        return key_ == other.key_ && reason_ == other.reason_ && details_ == other.details_;
    }

private:
    QString key_;
    Reason reason_ = Reason::None;
    QStringList details_;
};
