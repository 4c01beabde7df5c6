#pragma once

#include "labels/LabelRefusal.h"

#include <model/ConfigurationMap.h>

#include <QByteArray>
#include <QString>

#include <optional>

// What the hand-over label of one router shows: its serial number, its WiFi name and key
// with the code a phone scans to join, and its LAN address. The values are the ones the
// router holds (or gets from a roll-out), never re-typed.
class RouterLabel
{
public:
    QString serialNumber;
    QString wifiName;
    QString wifiKey;
    bool wifiOn = false;
    QString lanAddress;

    // From a router's own configuration: what it does not store has its default value.
    static RouterLabel fromRouter(const QString& serialNumber, const ConfigurationMap& configuration);

    // From the values a roll-out gives a router (UnitsTable::valuesFor). A key absent
    // from them is not known: the router keeps whatever it holds, so a label would
    // show a guess (a profile saved without its secrets leaves the WiFi key out). The
    // label then is refused, naming the key.
    static std::optional<RouterLabel> fromPlannedValues(const QString& serialNumber, const ConfigurationMap& values,
                                                        LabelRefusal& refusal);

    // Whether the label carries the WiFi code; otherwise it says "WLAN aus".
    bool hasWifiCode() const { return wifiOn && !wifiKey.isEmpty(); }
    // WIFI:T:WPA;S:<name>;P:<key>;; in UTF-8, as phones read it to join the network.
    QByteArray wifiCode() const { return wifiCode(wifiName, wifiKey); }
    static QByteArray wifiCode(const QString& name, const QString& key);
    // The field as the WiFi code holds it: \ ; , : and " each after a backslash, the
    // rest as it is.
    static QString escapedForWifiCode(const QString& text);
};
