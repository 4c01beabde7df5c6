#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

// The words the router's configuration is written in, for the rules and for the form
// alike: switches, the WAN protocol, the automatic channel, the LAN's forwarding and
// the DNS list.
namespace ConfigurationValues {

inline const QLatin1String on("1");
inline const QLatin1String off("0");
inline const QLatin1String dhcp("dhcp");
inline const QLatin1String staticProto("static");
inline const QLatin1String automaticChannel("auto");
// The LAN's forwarding: to the WAN (LAN devices reach the internet), or nowhere.
inline const QLatin1String forwardToWan("wan");
inline const QLatin1String forwardNowhere("NULL");

inline QString switchValue(bool checked)
{
    return checked ? on : off;
}

// For the ".disabled" keys: the function is on when the key is "0".
inline QString negativeSwitchValue(bool functionOn)
{
    return functionOn ? off : on;
}

// Two servers separated by one space. Split at every space with the empty parts kept,
// so a lone second server (written with a leading space) comes back as the second.
inline QStringList dnsServers(const QString& list)
{
    return list.split(QLatin1Char(' '));
}

// The list as written: the first server, then the second after one space when there is one.
inline QString dnsList(const QString& first, const QString& second)
{
    return second.isEmpty() ? first : first + QLatin1Char(' ') + second;
}

} // namespace ConfigurationValues
