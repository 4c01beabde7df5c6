/*
 * Test fixtures for router configurations. staticConfiguration gives a full set of keys with plain
 * values. configurationPairs turns "key=value" texts into a map. Each UnshowableValue row overlays
 * its stored changes on the static map through storedConfiguration(), and lists what the form is
 * expected to show for them. unshowableValues holds the table of these rows, built once.
 */
#pragma once

#include <model/ConfigurationMap.h>

#include <QString>
#include <QStringList>

#include <vector>

// Configurations the model's and the editor's tests share.

// A router set up with a static WAN address and manual APN, every key of the form
// present, so that each one is loaded into a field and collected back.
inline ConfigurationMap staticConfiguration()
{
    return {
        {"network.mobile.disabled", "0"},
        {"kesp.status_checks.minimize_mobile_traffic", "1"},
        {"network.mobile.pincode", "4711"},
        {"kesp.apn_detection.disabled", "1"},
        {"network.mobile.apn", "internet.example"},
        {"network.mobile.username", "user"},
        {"network.mobile.password", "secret"},
        {"network.wan.disabled", "0"},
        {"network.@switch_vlan[0].ports", "1 6t"},
        {"network.@switch_vlan[1].ports", "0 6t"},
        {"network.wan.proto", "static"},
        {"network.wan.ipaddr", "192.168.10.2"},
        {"network.wan.netmask", "255.255.255.0"},
        {"network.wan.gateway", "192.168.10.1"},
        {"network.wan.dns", "192.168.10.1 8.8.8.8"},
        {"network.lan.ipaddr", "192.168.1.1"},
        {"network.lan.netmask", "255.255.255.0"},
        {"dhcp.lan.ignore", "1"},
        {"dhcp.lan.start", "100"},
        {"dhcp.lan.limit", "50"},
        {"wireless.radio0.disabled", "0"},
        {"wireless.radio0_ap.ssid", "Werkstatt"},
        {"wireless.radio0_ap.key", "geheim123"},
        {"wireless.radio0.channel", "6"},
        {"kesp.zepa.disabled", "1"},
        {"firewall.@forwarding[0].dest", "wan"},
        {"kesp.control_messages.disabled", "1"},
    };
}

// "key=value" texts as a map; "key" alone stands for a key without a value (null).
inline ConfigurationMap configurationPairs(const QStringList& texts)
{
    // The split is at the first '=', so "wireless.radio0_ap.ssid= a=b " gives that key with the
    // value " a=b ", inner '=' and spaces kept. Text with no '=' becomes a key with a null value,
    // which storedConfiguration reads as "remove this key".
    ConfigurationMap map;
    for (const QString& text : texts) {
        const int equals = text.indexOf(QLatin1Char('='));
        map.insert(equals < 0 ? text : text.left(equals), equals < 0 ? QString() : text.mid(equals + 1));
    }
    return map;
}

// Stored values the form cannot show as they are, and what it shows instead: the
// model's form value of each key (ConfigurationRules::formValue), which the editor is
// bound to. An untouched form must write none of them back.
struct UnshowableValue
{
    const char* name;
    // Over staticConfiguration(); a key without a value is not stored at all.
    QStringList stored;
    // What the form shows for those keys; a key without a value shows nothing that is
    // collected (a manual APN while detection is on).
    QStringList shown;
    // The WAN address fields show the DHCP lease instead of configuration.
    bool leaseShown = false;

    // Starts from staticConfiguration and applies each change: a null value removes the key, and
    // any other value, empty ones included, replaces or adds it. For example, the row "absent DHCP
    // limit" stores {"dhcp.lan.limit"}, so dhcp.lan.limit is missing while every other static key
    // stays.
    ConfigurationMap storedConfiguration() const
    {
        ConfigurationMap configuration = staticConfiguration();
        const ConfigurationMap changes = configurationPairs(stored);
        // Each change is applied on its own, so a row only needs to list the keys that differ from
        // the static map.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            if (it.value().isNull())
                configuration.remove(it.key());
            else
                configuration.insert(it.key(), it.value());
        }
        return configuration;
    }
};

// The vector is a function-local static, built on the first call; every call returns a reference
// to the same rows, which live until the program ends.
inline const std::vector<UnshowableValue>& unshowableValues()
{
    // Each row reads as name, stored changes, shown values and, when given, leaseShown. Only
    // "static addresses stored under DHCP" sets leaseShown; every other row leaves it false. The
    // first row changes nothing, so the form is expected to show the static map as it is. Rows
    // with an empty stored value, such as "no PIN" with "network.mobile.pincode=", go through the
    // insert branch and keep the key with that value. The DHCP rows expect start and limit to be
    // held to 255, and text that is not a number to read as 0.
    static const std::vector<UnshowableValue> rows = {
        {"every key as the form shows it", {}, {}},
        {"absent negative switch takes its default", {"wireless.radio0.disabled"}, {"wireless.radio0.disabled=1"}},
        {"unreadable switches", {"network.mobile.disabled=2", "kesp.zepa.disabled=yes"},
         {"network.mobile.disabled=0", "kesp.zepa.disabled=1"}},
        {"unreadable negative switch reads as off", {"kesp.zepa.disabled=x"}, {"kesp.zepa.disabled=1"}},
        {"switch values other than 0 and 1",
         {"dhcp.lan.ignore=yes", "wireless.radio0.disabled=no", "kesp.zepa.disabled=", "network.mobile.disabled=true"},
         {"dhcp.lan.ignore=1", "wireless.radio0.disabled=1", "kesp.zepa.disabled=1", "network.mobile.disabled=0"}},
        {"switches off",
         {"dhcp.lan.ignore=0", "wireless.radio0.disabled=1", "kesp.zepa.disabled=0", "kesp.control_messages.disabled=0",
          "kesp.status_checks.minimize_mobile_traffic=0"},
         {"dhcp.lan.ignore=0", "wireless.radio0.disabled=1", "kesp.zepa.disabled=0",
          "kesp.control_messages.disabled=0", "kesp.status_checks.minimize_mobile_traffic=0"}},
        {"protocol other than dhcp is static", {"network.wan.proto=pppoe"}, {"network.wan.proto=static"}},
        {"static addresses stored under DHCP", {"network.wan.proto=dhcp"}, {"network.wan.proto=dhcp"}, true},
        {"forwarding elsewhere than wan", {"firewall.@forwarding[0].dest=lan"}, {"firewall.@forwarding[0].dest=NULL"}},
        {"forwarding NULL", {"firewall.@forwarding[0].dest=NULL"}, {"firewall.@forwarding[0].dest=NULL"}},
        {"DHCP range above 255", {"dhcp.lan.start=300", "dhcp.lan.limit=256"},
         {"dhcp.lan.start=255", "dhcp.lan.limit=255"}},
        {"DHCP start and limit far above 255", {"dhcp.lan.start=300", "dhcp.lan.limit=1000"},
         {"dhcp.lan.start=255", "dhcp.lan.limit=255"}},
        {"DHCP range empty and not a number", {"dhcp.lan.start=", "dhcp.lan.limit=ten"},
         {"dhcp.lan.start=0", "dhcp.lan.limit=0"}},
        {"absent DHCP limit", {"dhcp.lan.limit"}, {"dhcp.lan.limit=0"}},
        {"one DNS server", {"network.wan.dns=1.1.1.1"}, {"network.wan.dns=1.1.1.1"}},
        {"two DNS servers, one space", {"network.wan.dns=1.1.1.1 9.9.9.9"}, {"network.wan.dns=1.1.1.1 9.9.9.9"}},
        {"second DNS server alone", {"network.wan.dns= 9.9.9.9"}, {"network.wan.dns= 9.9.9.9"}},
        {"doubled space between DNS servers loses the second", {"network.wan.dns=1.1.1.1  9.9.9.9"},
         {"network.wan.dns=1.1.1.1"}},
        {"third DNS server", {"network.wan.dns=1.1.1.1 2.2.2.2 3.3.3.3"}, {"network.wan.dns=1.1.1.1 2.2.2.2"}},
        {"channel 11", {"wireless.radio0.channel=11"}, {"wireless.radio0.channel=11"}},
        {"channel auto", {"wireless.radio0.channel=auto"}, {"wireless.radio0.channel=auto"}},
        {"channel 0 is auto", {"wireless.radio0.channel=0"}, {"wireless.radio0.channel=auto"}},
        {"channel word is auto", {"wireless.radio0.channel=best"}, {"wireless.radio0.channel=auto"}},
        {"channel 13, not offered, kept", {"wireless.radio0.channel=13"}, {"wireless.radio0.channel=13"}},
        {"channel 14, not offered, kept", {"wireless.radio0.channel=14"}, {"wireless.radio0.channel=14"}},
        {"text as stored", {"wireless.radio0_ap.ssid= a=b "}, {"wireless.radio0_ap.ssid= a=b "}},
        {"no PIN", {"network.mobile.pincode="}, {"network.mobile.pincode="}},
        {"APN detection on drops manual APN", {"kesp.apn_detection.disabled=0"},
         {"network.mobile.apn", "network.mobile.username", "network.mobile.password"}},
        {"WAN off with stored DHCP",
         {"network.wan.disabled=1", "network.wan.proto=dhcp", "network.@switch_vlan[0].ports=6t",
          "network.@switch_vlan[1].ports=0 1 6t"},
         {"network.wan.disabled=1"}},
        {"WAN off with a static setup",
         {"network.wan.disabled=1", "network.@switch_vlan[0].ports=6t", "network.@switch_vlan[1].ports=0 1 6t"},
         {"network.wan.disabled=1"}},
        {"nothing stored",
         {"network.mobile.disabled", "kesp.status_checks.minimize_mobile_traffic", "network.mobile.pincode",
          "kesp.apn_detection.disabled", "network.mobile.apn", "network.mobile.username", "network.mobile.password",
          "network.wan.disabled", "network.@switch_vlan[0].ports", "network.@switch_vlan[1].ports",
          "network.wan.proto", "network.wan.ipaddr", "network.wan.netmask", "network.wan.gateway", "network.wan.dns",
          "network.lan.ipaddr", "network.lan.netmask", "dhcp.lan.ignore", "dhcp.lan.start", "dhcp.lan.limit",
          "wireless.radio0.disabled", "wireless.radio0_ap.ssid", "wireless.radio0_ap.key", "wireless.radio0.channel",
          "kesp.zepa.disabled", "firewall.@forwarding[0].dest", "kesp.control_messages.disabled"},
         {"network.wan.proto=dhcp", "wireless.radio0.disabled=1", "dhcp.lan.limit=0", "wireless.radio0.channel=auto"}},
    };
    // The "nothing stored" row lists each key of staticConfiguration with no value, so its
    // storedConfiguration is empty, and its shown list gives only the four keys that still show a
    // value. By contrast, "APN detection on drops manual APN" lists three keys with no value in
    // its shown list, so none of them is collected.
    return rows;
}
