/*
 * Turns a RuleBreak's reason, key and details into one English rule (rule()) and one German
 * sentence (sentence()). Details are read with value(), so a missing entry becomes an empty string
 * rather than an out-of-range access. Limits come from ConfigurationRules constants, and key names
 * come from ConfigurationKeys. The key matters only where isWan() picks between WAN and LAN
 * wording.
 */
#include "model/RuleBreak.h"

#include "model/ConfigurationKeys.h"
#include "model/ConfigurationRules.h"

namespace {

// Only the prefix decides: any other key, including one outside network., is worded as LAN.
bool isWan(const QString& key)
{
    return key.startsWith(QLatin1String("network.wan."));
}

} // namespace

// Each case reads details in the order the Reason's comment in the header gives, so a caller must
// fill them in that order. The trailing empty return covers a value outside the enum.
QString RuleBreak::rule() const
{
    using Rules = ConfigurationRules;
    switch (reason_) {
    case Reason::None:
        return {};
    case Reason::ControlCharacter:
        return QStringLiteral("no line breaks or other control characters");
    case Reason::UnknownKey:
        return QStringLiteral("not a configuration key of the router");
    case Reason::Follows:
        // details 0 is the key this one follows. With no details, the sentence names an empty key.
        return QStringLiteral("follows %1 and is written with it").arg(details_.value(0));
    case Reason::ReadOnly:
        return QStringLiteral("shown, but not changed by this program");
    case Reason::NeedsNewerFirmware:
        return QStringLiteral("needs firmware newer than %1").arg(details_.value(0));
    case Reason::Switch:
        return QStringLiteral("a switch is 0 or 1");
    case Reason::Pin:
        return QStringLiteral("a PIN is %1 to %2 digits, or empty for none")
            .arg(Rules::minimumPinLength)
            .arg(Rules::maximumPinLength);
    case Reason::WifiKey:
        return QStringLiteral("a WiFi key has at least %1 characters").arg(Rules::minimumWifiKeyLength);
    case Reason::WanAddressRequired:
        return QStringLiteral("an IPv4 address such as 192.168.1.1 is required while the WAN port is configured "
                              "statically");
    case Reason::OptionalAddress:
        return QStringLiteral("an IPv4 address or nothing is required");
    case Reason::Address:
        return QStringLiteral("an IPv4 address such as 192.168.1.1 is required");
    case Reason::DnsList:
        return QStringLiteral("at most two IPv4 addresses separated by one space");
    case Reason::Proto:
        return QStringLiteral("dhcp or static");
    case Reason::Number:
        return QStringLiteral("a number from 0 to %1").arg(Rules::highestDhcpNumber);
    case Reason::Channel:
        return QStringLiteral("auto or a channel from 1 to %1").arg(Rules::highestChannel);
    case Reason::Forwarding:
        return QStringLiteral("wan (LAN devices reach the internet) or NULL");
    case Reason::NetworkAddress:
        return QStringLiteral("%1 is the network address of the %2 %3")
            .arg(details_.value(0), isWan(key_) ? QStringLiteral("WAN") : QStringLiteral("LAN"), details_.value(1));
    case Reason::BroadcastAddress:
        return QStringLiteral("%1 is the broadcast address of the %2 %3")
            .arg(details_.value(0), isWan(key_) ? QStringLiteral("WAN") : QStringLiteral("LAN"), details_.value(1));
    case Reason::ReservedAddress: {
        const QString what = details_.value(1);
        // Any word other than the three named, such as "unspecified" or an empty one, falls to "no
        // address at all".
        const QString kind = what == QLatin1String("loopback")    ? QStringLiteral("a loopback address")
                             : what == QLatin1String("multicast") ? QStringLiteral("a multicast address")
                             : what == QLatin1String("broadcast") ? QStringLiteral("the broadcast address of every network")
                                                                  : QStringLiteral("no address at all");
        return QStringLiteral("%1 is %2, not one a device can have").arg(details_.value(0), kind);
    }
    case Reason::Netmask:
        return QStringLiteral("%1 is not a netmask of contiguous ones from /1 to /30").arg(details_.value(0));
    case Reason::SubnetsOverlap:
        // The third placeholder is the LAN address key's name, so the reader learns which setting
        // the LAN network came from.
        return QStringLiteral("the WAN %1 overlaps the LAN %2 (%3)")
            .arg(details_.value(0), details_.value(1), QLatin1String(ConfigurationKeys::lanAddress));
    case Reason::GatewayOutside:
        return QStringLiteral("the gateway %1 is not a host of the WAN %2").arg(details_.value(0), details_.value(1));
    case Reason::GatewayIsOwnAddress:
        return QStringLiteral("the gateway %1 is the router's own WAN address").arg(details_.value(0));
    case Reason::DhcpPoolOutside:
        // Five placeholders in one arg() call: the first and last pool addresses, the two DHCP key
        // names, then the LAN network from details 2.
        return QStringLiteral("the DHCP pool %1 to %2 (%3, %4) runs past the LAN %5")
            .arg(details_.value(0), details_.value(1), QLatin1String(ConfigurationKeys::dhcpStart),
                 QLatin1String(ConfigurationKeys::dhcpLimit), details_.value(2));
    case Reason::DhcpPoolHasBroadcast:
        return QStringLiteral("the DHCP pool %1 to %2 (%3, %4) holds the LAN's broadcast address %5")
            .arg(details_.value(0), details_.value(1), QLatin1String(ConfigurationKeys::dhcpStart),
                 QLatin1String(ConfigurationKeys::dhcpLimit), details_.value(2));
    case Reason::DhcpPoolHasRouter:
        return QStringLiteral("the DHCP pool %1 to %2 (%3, %4) holds the router's LAN address %5")
            .arg(details_.value(0), details_.value(1), QLatin1String(ConfigurationKeys::dhcpStart),
                 QLatin1String(ConfigurationKeys::dhcpLimit), details_.value(2));
    case Reason::DhcpPoolStart:
        return QStringLiteral("the DHCP pool starts at 1 or later while the DHCP server is on");
    case Reason::DhcpPoolEmpty:
        return QStringLiteral("the DHCP pool holds at least 1 address while the DHCP server is on");
    }
    return {};
}

// Unlike rule(), several reasons share one sentence (Follows and ReadOnly, WanAddressRequired and
// Address, OptionalAddress and DnsList), and no key names are quoted, since the window shows the
// field's name above it.
QString RuleBreak::sentence() const
{
    using Rules = ConfigurationRules;
    switch (reason_) {
    case Reason::None:
        return {};
    case Reason::ControlCharacter:
        return tr("Zeilenumbrüche und Steuerzeichen sind nicht erlaubt.");
    case Reason::UnknownKey:
        return tr("Das Gerät kennt diese Einstellung nicht.");
    case Reason::Follows:
    case Reason::ReadOnly:
        return tr("Diese Einstellung ändert das Konfigurationstool nicht.");
    case Reason::NeedsNewerFirmware:
        return tr("Diese Einstellung gibt es erst mit einer neueren Firmware als %1.").arg(details_.value(0));
    case Reason::Switch:
        return tr("Nötig ist ein Schalter: ein oder aus.");
    case Reason::Pin:
        // Chained single-argument arg() calls fill the lowest remaining placeholder each time:
        // first %1 with the minimum, then %2 with the maximum.
        return tr("Die PIN hat %1 bis %2 Ziffern.").arg(Rules::minimumPinLength).arg(Rules::maximumPinLength);
    case Reason::WifiKey:
        return tr("Das Passwort hat mindestens %1 Zeichen.").arg(Rules::minimumWifiKeyLength);
    case Reason::WanAddressRequired:
    case Reason::Address:
        return tr("Nötig ist eine vollständige IP-Adresse wie 192.168.1.1.");
    case Reason::OptionalAddress:
    case Reason::DnsList:
        return tr("Nötig ist eine vollständige IP-Adresse wie 192.168.1.1 oder nichts.");
    case Reason::Proto:
        return tr("Nötig ist DHCP oder eine statische Einstellung.");
    case Reason::Number:
        return tr("Nötig ist eine Zahl von 0 bis %1.").arg(Rules::highestDhcpNumber);
    case Reason::Channel:
        return tr("Nötig ist „auto“ oder ein Kanal von 1 bis %1.").arg(Rules::highestChannel);
    case Reason::Forwarding:
        return tr("Nötig ist ein Schalter: Internetzugang ein oder aus.");
    case Reason::NetworkAddress:
        // Each network has its own whole sentence rather than an inserted word, and the same
        // details 0 and 1 fill both.
        return isWan(key_) ? tr("Die WAN-Adresse %1 ist die Netzadresse des WAN-Netzes %2.")
                                 .arg(details_.value(0), details_.value(1))
                           : tr("Die LAN-Adresse %1 ist die Netzadresse des LAN %2.")
                                 .arg(details_.value(0), details_.value(1));
    case Reason::BroadcastAddress:
        return isWan(key_) ? tr("Die WAN-Adresse %1 ist die Broadcast-Adresse des WAN-Netzes %2.")
                                 .arg(details_.value(0), details_.value(1))
                           : tr("Die LAN-Adresse %1 ist die Broadcast-Adresse des LAN %2.")
                                 .arg(details_.value(0), details_.value(1));
    case Reason::ReservedAddress: {
        const QString what = details_.value(1);
        // Same fallback as in rule(): unknown or "unspecified" becomes "keine Geräteadresse".
        const QString kind = what == QLatin1String("loopback")    ? tr("eine Loopback-Adresse")
                             : what == QLatin1String("multicast") ? tr("eine Multicast-Adresse")
                             : what == QLatin1String("broadcast") ? tr("die allgemeine Broadcast-Adresse")
                                                                  : tr("keine Geräteadresse");
        return tr("Die Adresse %1 ist %2 und kann keinem Gerät gehören.").arg(details_.value(0), kind);
    }
    case Reason::Netmask:
        return tr("Die Netzwerkmaske %1 ist ungültig: Nötig sind zusammenhängende Einsen von /1 bis /30, "
                  "etwa 255.255.255.0.")
            .arg(details_.value(0));
    case Reason::SubnetsOverlap:
        // Only the two networks are named here, not the LAN address key that rule() quotes.
        return tr("Das WAN-Netz %1 überschneidet sich mit dem LAN %2.").arg(details_.value(0), details_.value(1));
    case Reason::GatewayOutside:
        return tr("Das Gateway %1 liegt nicht im WAN-Netz %2.").arg(details_.value(0), details_.value(1));
    case Reason::GatewayIsOwnAddress:
        return tr("Das Gateway %1 ist die eigene WAN-Adresse des Geräts.").arg(details_.value(0));
    case Reason::DhcpPoolOutside:
        // details 0 to 2 as in rule(), without the two DHCP key names.
        return tr("Der DHCP-Bereich %1 bis %2 reicht über das LAN %3 hinaus.")
            .arg(details_.value(0), details_.value(1), details_.value(2));
    case Reason::DhcpPoolHasBroadcast:
        return tr("Der DHCP-Bereich %1 bis %2 enthält die Broadcast-Adresse %3 des LAN.")
            .arg(details_.value(0), details_.value(1), details_.value(2));
    case Reason::DhcpPoolHasRouter:
        return tr("Der DHCP-Bereich %1 bis %2 enthält die LAN-Adresse %3 des Geräts.")
            .arg(details_.value(0), details_.value(1), details_.value(2));
    case Reason::DhcpPoolStart:
        return tr("Der DHCP-Bereich beginnt frühestens bei 1.");
    case Reason::DhcpPoolEmpty:
        return tr("Der DHCP-Bereich umfasst mindestens eine Adresse.");
    }
    return {};
}
