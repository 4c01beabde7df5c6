#include "model/RuleBreak.h"

#include "model/ConfigurationRules.h"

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
    }
    return {};
}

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
    }
    return {};
}
