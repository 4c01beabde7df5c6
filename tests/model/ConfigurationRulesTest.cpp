// The one rule table the window and kesp-cli share: which changes a router may get,
// which keys follow a change, and what the form gives back for a stored value.
#include "model/ConfigurationRules.h"

#include "ConfigurationExamples.h"

#include <QtTest>

namespace {

// "key=value" texts, split at the first "=", so a table row stays readable.
ConfigurationMap pairs(const QStringList& texts)
{
    ConfigurationMap map;
    for (const QString& text : texts) {
        const int equals = text.indexOf(QLatin1Char('='));
        // A key listed twice keeps the value from its later text.
        map.insert(text.left(equals), text.mid(equals + 1));
    }
    return map;
}

// The four pairs a static WAN needs without a gateway. The table uses them both as a change and as
// stored configuration.
const QStringList staticWan = {"network.wan.disabled=0", "network.wan.proto=static",
                               "network.wan.ipaddr=192.168.10.2", "network.wan.netmask=255.255.255.0"};

} // namespace

// Registers the enum so addColumn and QFETCH can carry it in the address-plan table.
Q_DECLARE_METATYPE(RuleBreak::Reason)

class ConfigurationRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void judgesChanges_data();
    void judgesChanges();
    void judgesAddressPlans_data();
    void judgesAddressPlans();
    void onePairIsJudgedWithoutTheRest();
    void derivesFollowingKeys_data();
    void derivesFollowingKeys();
    void formValueStandsForWhatTheFormShows_data();
    void formValueStandsForWhatTheFormShows();
    void keepUneditedHandsBackStoredValues();
    void everyKeyHasOneRule();
};

void ConfigurationRulesTest::judgesChanges_data()
{
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QString>("firmware");
    // Empty: accepted; otherwise a part of the broken rule.
    QTest::addColumn<QString>("broken");

    // Shared empty stored configuration for rows that need nothing from the router.
    const QStringList none;
    QTest::newRow("unknown key") << QStringList{"network.lan.foo=1"} << none << "" << "not a configuration key";
    QTest::newRow("switch other than 0 or 1") << QStringList{"kesp.zepa.disabled=2"} << none << "" << "0 or 1";
    QTest::newRow("switch") << QStringList{"kesp.zepa.disabled=1"} << none << "" << "";
    // Three and seven digits and a letter are refused, while four digits and an empty PIN pass.
    QTest::newRow("PIN of three digits") << QStringList{"network.mobile.pincode=123"} << none << "" << "PIN";
    QTest::newRow("PIN of seven digits") << QStringList{"network.mobile.pincode=1234567"} << none << "" << "PIN";
    QTest::newRow("PIN with a letter") << QStringList{"network.mobile.pincode=12a4"} << none << "" << "PIN";
    QTest::newRow("no PIN") << QStringList{"network.mobile.pincode="} << none << "" << "";
    QTest::newRow("PIN") << QStringList{"network.mobile.pincode=4711"} << none << "" << "";
    // Seven characters are refused and eight accepted.
    QTest::newRow("WiFi key of seven") << QStringList{"wireless.radio0_ap.key=1234567"} << none << "" << "WiFi key";
    QTest::newRow("WiFi key of eight") << QStringList{"wireless.radio0_ap.key=12345678"} << none << "" << "";
    // parse splits on line feeds, so this value would read back as a second pair setting the LAN
    // address. The row expects the control-character refusal, not an IPv4 one.
    QTest::newRow("line feed in a WiFi key")
        << QStringList{"wireless.radio0_ap.key=12345678\nnetwork.lan.ipaddr=999.1.1.1"} << none << "" << "control";
    QTest::newRow("carriage return in an APN password")
        << QStringList{"network.mobile.password=secret\r"} << none << "" << "control";
    QTest::newRow("NUL in an SSID") << QStringList{QString("wireless.radio0_ap.ssid=a") + QChar(0) + "b"} << none
                                    << "" << "control";
    QTest::newRow("tab in an APN") << QStringList{"network.mobile.apn=a\tb"} << none << "" << "control";
    // Control characters are refused in keys as well as values.
    QTest::newRow("line feed in a key") << QStringList{"network.lan\n.ipaddr=1.2.3.4"} << none << "" << "control";
    // A trailing dot, an empty text and an octet over 255 each fail the IPv4 check.
    QTest::newRow("half-typed LAN address") << QStringList{"network.lan.ipaddr=10.0.0."} << none << "" << "IPv4";
    QTest::newRow("empty LAN address") << QStringList{"network.lan.ipaddr="} << none << "" << "IPv4";
    QTest::newRow("LAN address 999") << QStringList{"network.lan.ipaddr=999.1.1.1"} << none << "" << "IPv4";
    QTest::newRow("LAN address") << QStringList{"network.lan.ipaddr=10.0.0.1"} << none << "" << "";
    // The key is known, but the rule table does not let it change.
    QTest::newRow("LAN netmask, which the window only shows")
        << QStringList{"network.lan.netmask=255.255.0.0"} << none << "" << "not changed";
    // Port lists follow the WAN switch and cannot be sent on their own; checkValue refuses them
    // the same way further down.
    QTest::newRow("switch ports on their own")
        << QStringList{"network.@switch_vlan[0].ports=6t"} << none << "" << "follows network.wan.disabled";
    QTest::newRow("IMSI on its own")
        << QStringList{"kesp.apn_detection.actual_imsi="} << none << "" << "follows kesp.apn_detection.disabled";
    // Clearing the IMSI is accepted only in the change that moves detection from stored 1 to 0.
    // With detection already at 0 the same pairs are refused as "follows".
    QTest::newRow("IMSI reset with detection switched on")
        << QStringList{"kesp.apn_detection.disabled=0", "kesp.apn_detection.actual_imsi="}
        << QStringList{"kesp.apn_detection.disabled=1"} << "" << "";
    QTest::newRow("IMSI reset with detection on already")
        << QStringList{"kesp.apn_detection.disabled=0", "kesp.apn_detection.actual_imsi="}
        << QStringList{"kesp.apn_detection.disabled=0"} << "" << "follows";
    // These port lists equal what derived gives for WAN off, so sending them alongside the switch
    // is accepted.
    QTest::newRow("WAN off with its port lists")
        << QStringList{"network.wan.disabled=1", "network.@switch_vlan[0].ports=6t",
                       "network.@switch_vlan[1].ports=0 1 6t"}
        << none << "" << "";
    // "1 6t" is the list derived for WAN on, so with the switch going off it is refused.
    QTest::newRow("WAN off with the WAN's port lists")
        << QStringList{"network.wan.disabled=1", "network.@switch_vlan[0].ports=1 6t"} << none << "" << "follows";
    QTest::newRow("protocol other than dhcp or static") << QStringList{"network.wan.proto=pppoe"} << none << ""
                                                       << "dhcp or static";
    // No stored configuration holds an address, so switching to static alone blames
    // network.wan.ipaddr.
    QTest::newRow("static without an address") << QStringList{"network.wan.proto=static"} << none << ""
                                               << "network.wan.ipaddr";
    QTest::newRow("static with address and netmask") << staticWan << none << "" << "";
    QTest::newRow("static address emptied") << QStringList{"network.wan.ipaddr="} << staticWan << ""
                                            << "network.wan.ipaddr";
    // "255.255." is not a full IPv4 address, and with static stored the netmask is blamed.
    QTest::newRow("static address half-typed") << QStringList{"network.wan.netmask=255.255."} << staticWan << ""
                                               << "network.wan.netmask";
    // The four empties match what derived yields when DHCP replaces static, so they pass.
    QTest::newRow("DHCP switched on, addresses emptied")
        << QStringList{"network.wan.proto=dhcp", "network.wan.ipaddr=", "network.wan.netmask=",
                       "network.wan.gateway=", "network.wan.dns="}
        << staticWan << "" << "";
    // With the WAN disabled, an empty address passes even under the static protocol.
    QTest::newRow("empty address without WAN")
        << QStringList{"network.wan.ipaddr="} << QStringList{"network.wan.disabled=1", "network.wan.proto=static"}
        << "" << "";
    QTest::newRow("half-typed gateway") << QStringList{"network.wan.gateway=10.1.1"} << none << "" << "IPv4";
    QTest::newRow("no gateway") << QStringList{"network.wan.gateway="} << none << "" << "";
    // Up to two space-separated servers; an empty first slot before the space is accepted, while a
    // third server or a three-octet address is refused with the same "at most two" text.
    QTest::newRow("two DNS servers") << QStringList{"network.wan.dns=1.1.1.1 8.8.8.8"} << none << "" << "";
    QTest::newRow("second DNS server alone") << QStringList{"network.wan.dns= 8.8.8.8"} << none << "" << "";
    QTest::newRow("three DNS servers") << QStringList{"network.wan.dns=1.1.1.1 8.8.8.8 9.9.9.9"} << none << ""
                                       << "at most two";
    QTest::newRow("half-typed DNS server") << QStringList{"network.wan.dns=1.1.1"} << none << "" << "at most two";
    // DHCP start and limit take 0 to 255: 256 and an empty limit fail, and 255 passes.
    QTest::newRow("DHCP start 256") << QStringList{"dhcp.lan.start=256"} << none << "" << "0 to 255";
    QTest::newRow("DHCP start 255") << QStringList{"dhcp.lan.start=255"} << none << "" << "";
    QTest::newRow("DHCP limit empty") << QStringList{"dhcp.lan.limit="} << none << "" << "0 to 255";
    // Channels 12 and 0 are refused and the text auto is accepted.
    QTest::newRow("channel 12") << QStringList{"wireless.radio0.channel=12"} << none << "" << "channel";
    QTest::newRow("channel 0") << QStringList{"wireless.radio0.channel=0"} << none << "" << "channel";
    QTest::newRow("channel auto") << QStringList{"wireless.radio0.channel=auto"} << none << "" << "";
    // The forwarding target accepts wan, and the text NULL stands for no forwarding.
    QTest::newRow("forwarding to lan") << QStringList{"firewall.@forwarding[0].dest=lan"} << none << "" << "wan";
    QTest::newRow("no forwarding") << QStringList{"firewall.@forwarding[0].dest=NULL"} << none << "" << "";
    // Traffic minimising is refused on 2.0.0-beta1 but passes on beta2, and passes when the
    // firmware text is empty.
    QTest::newRow("traffic minimising on 2.0.0-beta1")
        << QStringList{"kesp.status_checks.minimize_mobile_traffic=1"} << none << "2.0.0-beta1" << "firmware";
    QTest::newRow("traffic minimising on 2.0.0-beta2")
        << QStringList{"kesp.status_checks.minimize_mobile_traffic=1"} << none << "2.0.0-beta2" << "";
    QTest::newRow("traffic minimising, firmware unknown")
        << QStringList{"kesp.status_checks.minimize_mobile_traffic=1"} << none << "" << "";
    // Stored WiFi off with no key, plus a LAN address.
    const QStringList wifiOffNoKey{"wireless.radio0.disabled=1", "network.lan.ipaddr=192.168.1.1"};
    QTest::newRow("WiFi off, no key, other change") << QStringList{"wireless.radio0_ap.ssid=Neu"} << wifiOffNoKey
                                                   << "" << "";
    // Switching WiFi on needs a key of eight or more, sent in the same change or already stored,
    // and the refusal names the key.
    QTest::newRow("WiFi switched on without a key") << QStringList{"wireless.radio0.disabled=0"} << wifiOffNoKey
                                                   << "" << "wireless.radio0_ap.key: a WiFi key has at least 8";
    QTest::newRow("WiFi switched on with its key")
        << QStringList{"wireless.radio0.disabled=0", "wireless.radio0_ap.key=geheim123"} << wifiOffNoKey << "" << "";
    QTest::newRow("WiFi switched on, stored key") << QStringList{"wireless.radio0.disabled=0"}
                                                 << (wifiOffNoKey + QStringList{"wireless.radio0_ap.key=geheim123"})
                                                 << "" << "";
    // Key length is checked even while WiFi stays off.
    QTest::newRow("key edited while WiFi is off") << QStringList{"wireless.radio0_ap.key=kurz"} << wifiOffNoKey << ""
                                                 << "at least 8";
}

void ConfigurationRulesTest::judgesChanges()
{
    QFETCH(QStringList, change);
    QFETCH(QStringList, current);
    QFETCH(QString, firmware);
    QFETCH(QString, broken);

    // An empty text means accepted. Otherwise the row only pins a fragment, so rewording the rest
    // of the message leaves the table valid.
    const QString problem = ConfigurationRules::checkChange(pairs(change), pairs(current), firmware).text();
    if (broken.isEmpty())
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    else
        QVERIFY2(problem.contains(broken), qPrintable("\"" + problem + "\" does not say " + broken));
}

void ConfigurationRulesTest::judgesAddressPlans_data()
{
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QStringList>("current");
    // Empty: the plan is sound; otherwise the key blamed and why.
    QTest::addColumn<QString>("key");
    QTest::addColumn<RuleBreak::Reason>("reason");
    // When not empty, what the window says of it.
    QTest::addColumn<QString>("sentence");

    using R = RuleBreak::Reason;
    // Keys blamed in the rows below.
    const QString lan = "network.lan.ipaddr";
    const QString wanAddress = "network.wan.ipaddr";
    const QString wanNetmask = "network.wan.netmask";
    const QString gateway = "network.wan.gateway";
    const QString start = "dhcp.lan.start";
    const QString limit = "dhcp.lan.limit";
    // A /24 LAN with a DHCP pool from .100 to .249, a static /24 WAN with its gateway.
    const QStringList router{"network.lan.ipaddr=192.168.1.1", "network.lan.netmask=255.255.255.0",
                             "dhcp.lan.ignore=0", "dhcp.lan.start=100", "dhcp.lan.limit=150",
                             "network.wan.disabled=0", "network.wan.proto=static",
                             "network.wan.ipaddr=192.168.10.2", "network.wan.netmask=255.255.255.0",
                             "network.wan.gateway=192.168.10.1"};
    // Copies base, overwrites the value of each key already in base with the one from more, then
    // appends lines from more whose keys base lacks. For example, with(router, {gateway + "="})
    // empties the gateway in place.
    const auto with = [](QStringList base, const QStringList& more) {
        const ConfigurationMap replaced = pairs(more);
        for (QString& line : base) {
            const QString key = line.section(QLatin1Char('='), 0, 0);
            if (replaced.contains(key))
                line = key + QLatin1Char('=') + replaced.value(key);
        }
        // pairs(base) is rebuilt on each pass, so a line appended earlier counts as present.
        for (const QString& line : more)
            if (!pairs(base).contains(line.section(QLatin1Char('='), 0, 0)))
                base << line;
        return base;
    };
    const QStringList lan16 = with(router, {"network.lan.ipaddr=10.0.0.1", "network.lan.netmask=255.255.0.0"});
    const QStringList lan30 = with(router, {"network.lan.netmask=255.255.255.252", "dhcp.lan.ignore=1"});
    const QStringList wanOff = with(router, {"network.wan.disabled=1"});

    // Host addresses.
    QTest::newRow("LAN: the network address") << QStringList{lan + "=192.168.1.0"} << router << lan << R::NetworkAddress
        << "Die LAN-Adresse 192.168.1.0 ist die Netzadresse des LAN 192.168.1.0/24.";
    QTest::newRow("LAN: the broadcast address") << QStringList{lan + "=192.168.1.255"} << router << lan
                                                << R::BroadcastAddress << "";
    QTest::newRow("LAN: 0.0.0.0") << QStringList{lan + "=0.0.0.0"} << router << lan << R::ReservedAddress << "";
    QTest::newRow("LAN: 255.255.255.255") << QStringList{lan + "=255.255.255.255"} << router << lan
                                          << R::ReservedAddress << "";
    QTest::newRow("LAN: loopback") << QStringList{lan + "=127.0.0.1"} << router << lan << R::ReservedAddress
                                   << "Die Adresse 127.0.0.1 ist eine Loopback-Adresse und kann keinem Gerät gehören.";
    QTest::newRow("LAN: multicast") << QStringList{lan + "=224.0.0.1"} << router << lan << R::ReservedAddress << "";
    // .254 is the last usable host of the /24, so nothing is blamed.
    QTest::newRow("LAN: the last host") << QStringList{lan + "=192.168.1.254"} << router << "" << R::None << "";
    QTest::newRow("LAN /16: the broadcast address") << QStringList{lan + "=10.0.255.255"} << lan16 << lan
                                                    << R::BroadcastAddress << "";
    QTest::newRow("LAN /16: a host ending in .0") << QStringList{lan + "=10.0.1.0"} << lan16 << "" << R::None << "";
    QTest::newRow("LAN /30: the second host") << QStringList{lan + "=192.168.1.2"} << lan30 << "" << R::None << "";
    QTest::newRow("LAN /30: the broadcast address") << QStringList{lan + "=192.168.1.3"} << lan30 << lan
                                                    << R::BroadcastAddress << "";
    QTest::newRow("WAN: the network address") << QStringList{wanAddress + "=192.168.10.0"} << router << wanAddress
        << R::NetworkAddress << "Die WAN-Adresse 192.168.10.0 ist die Netzadresse des WAN-Netzes 192.168.10.0/24.";
    QTest::newRow("WAN: the broadcast address") << QStringList{wanAddress + "=192.168.10.255"} << router
                                                << wanAddress << R::BroadcastAddress << "";
    QTest::newRow("WAN: loopback") << QStringList{wanAddress + "=127.0.0.2"} << router << wanAddress
                                   << R::ReservedAddress << "";
    // Netmasks.
    QTest::newRow("WAN netmask with a gap") << QStringList{wanNetmask + "=255.0.255.0"} << router << wanNetmask
        << R::Netmask << "Die Netzwerkmaske 255.0.255.0 ist ungültig: Nötig sind zusammenhängende Einsen von /1 bis "
                         "/30, etwa 255.255.255.0.";
    // Masks must be contiguous ones from /1 to /30, so /31, /32 and /0 are refused while /30
    // passes.
    QTest::newRow("WAN netmask /31") << QStringList{wanNetmask + "=255.255.255.254"} << router << wanNetmask
                                     << R::Netmask << "";
    QTest::newRow("WAN netmask /32") << QStringList{wanNetmask + "=255.255.255.255"} << router << wanNetmask
                                     << R::Netmask << "";
    QTest::newRow("WAN netmask /0") << QStringList{wanNetmask + "=0.0.0.0"} << router << wanNetmask << R::Netmask
                                    << "";
    QTest::newRow("WAN netmask /30") << QStringList{wanNetmask + "=255.255.255.252"} << router << "" << R::None << "";
    QTest::newRow("WAN netmask /16") << QStringList{wanNetmask + "=255.255.0.0"} << with(router, {lan + "=10.0.0.1"})
                                     << "" << R::None << "";
    // WAN and LAN.
    QTest::newRow("WAN inside the LAN")
        << QStringList{wanAddress + "=192.168.1.5", gateway + "=192.168.1.254"} << router << wanAddress
        << R::SubnetsOverlap << "Das WAN-Netz 192.168.1.0/24 überschneidet sich mit dem LAN 192.168.1.0/24.";
    QTest::newRow("WAN netmask widened over the LAN") << QStringList{wanNetmask + "=255.255.0.0"} << router
                                                      << wanNetmask << R::SubnetsOverlap << "";
    QTest::newRow("LAN moved into the WAN") << QStringList{lan + "=192.168.10.1"} << router << lan
                                            << R::SubnetsOverlap << "";
    // With the WAN disabled, overlap with it is not judged.
    QTest::newRow("LAN moved where the WAN is off") << QStringList{lan + "=192.168.10.1"} << wanOff << "" << R::None
                                                    << "";
    QTest::newRow("WAN beside the LAN") << QStringList{wanAddress + "=192.168.2.2", gateway + "=192.168.2.1"}
                                        << router << "" << R::None << "";
    // Gateway.
    QTest::newRow("gateway outside the WAN") << QStringList{gateway + "=192.168.11.1"} << router << gateway
        << R::GatewayOutside << "Das Gateway 192.168.11.1 liegt nicht im WAN-Netz 192.168.10.0/24.";
    QTest::newRow("gateway at the WAN's broadcast address") << QStringList{gateway + "=192.168.10.255"} << router
                                                             << gateway << R::GatewayOutside << "";
    QTest::newRow("gateway at the WAN's network address") << QStringList{gateway + "=192.168.10.0"} << router
                                                           << gateway << R::GatewayOutside << "";
    QTest::newRow("gateway is the router") << QStringList{gateway + "=192.168.10.2"} << router << gateway
                                           << R::GatewayIsOwnAddress << "";
    // The stored gateway is emptied so that setting .1 is a real change against the router.
    QTest::newRow("gateway at the first host") << QStringList{gateway + "=192.168.10.1"} << with(router, {gateway + "="})
                                               << "" << R::None << "";
    QTest::newRow("gateway at the last host") << QStringList{gateway + "=192.168.10.254"} << router << "" << R::None
                                              << "";
    QTest::newRow("no gateway") << QStringList{gateway + "="} << router << "" << R::None << "";
    QTest::newRow("router's address moved off its gateway's WAN")
        << QStringList{wanAddress + "=172.16.0.2"} << router << gateway << R::GatewayOutside << "";
    // The DHCP pool.
    QTest::newRow("pool past the LAN") << QStringList{start + "=250", limit + "=150"} << router << limit
        << R::DhcpPoolOutside << "Der DHCP-Bereich 192.168.1.250 bis 192.168.1.399 reicht über das LAN 192.168.1.0/24 "
                                 "hinaus.";
    // 200 + 55 - 1 = 254 ends at the last host. A limit of 56 reaches 255, the broadcast address,
    // and blames the limit.
    QTest::newRow("pool ending at the last host") << QStringList{start + "=200", limit + "=55"} << router << ""
                                                   << R::None << "";
    QTest::newRow("pool holding the broadcast address") << QStringList{start + "=200", limit + "=56"} << router
                                                         << limit << R::DhcpPoolHasBroadcast << "";
    // Start 1 with the stored limit 150 spans .1 to .150, which holds the router at .1.
    QTest::newRow("pool holding the router") << QStringList{start + "=1"} << router << start
                                             << R::DhcpPoolHasRouter
                                             << "Der DHCP-Bereich 192.168.1.1 bis 192.168.1.150 enthält die "
                                                "LAN-Adresse 192.168.1.1 des Geräts.";
    // The router at .120 falls inside the stored pool .100 to .249, so the LAN address is blamed.
    QTest::newRow("router moved into the pool") << QStringList{lan + "=192.168.1.120"} << router << lan
                                                << R::DhcpPoolHasRouter << "";
    // Start 0 would hand out the network address, and a limit of 0 leaves no address at all.
    QTest::newRow("pool from 0") << QStringList{start + "=0"} << router << start << R::DhcpPoolStart << "";
    QTest::newRow("pool of no address") << QStringList{limit + "=0"} << router << limit << R::DhcpPoolEmpty << "";
    QTest::newRow("pool in a /16") << QStringList{start + "=250", limit + "=200"} << lan16 << "" << R::None << "";
    // Switching the DHCP server off in the same change stops the pool from being judged.
    QTest::newRow("pool past the LAN, DHCP server off")
        << QStringList{start + "=250", limit + "=150", "dhcp.lan.ignore=1"} << router << "" << R::None << "";
    // Switching the server on judges the stored pool, start 250 and limit 150, and blames the
    // limit.
    QTest::newRow("DHCP server switched on over a stored pool past the LAN")
        << QStringList{"dhcp.lan.ignore=0"} << with(router, {"dhcp.lan.ignore=1", start + "=250"}) << limit
        << R::DhcpPoolOutside << "";
    // What the router stores and the user did not touch blocks nothing else.
    QTest::newRow("stored pool past the LAN, SSID edited")
        << QStringList{"wireless.radio0_ap.ssid=Neu"} << with(router, {start + "=250"}) << "" << R::None << "";
    // A stored network address as the LAN address is not blamed when only the switch changes.
    QTest::newRow("stored LAN network address, switch edited")
        << QStringList{"kesp.zepa.disabled=1"} << with(router, {lan + "=192.168.1.0"}) << "" << R::None << "";
    QTest::newRow("stored WAN inside the LAN, DNS edited")
        << QStringList{"network.wan.dns=9.9.9.9"} << with(router, {wanAddress + "=192.168.1.5"}) << "" << R::None << "";
}

void ConfigurationRulesTest::judgesAddressPlans()
{
    QFETCH(QStringList, change);
    QFETCH(QStringList, current);
    QFETCH(QString, key);
    QFETCH(RuleBreak::Reason, reason);
    QFETCH(QString, sentence);

    // Firmware "2.0.0" keeps the version rule out of these rows.
    const RuleBreak broken = ConfigurationRules::checkChange(pairs(change), pairs(current), "2.0.0");
    QCOMPARE(broken.key(), key);
    // A wrong reason prints the whole refusal text.
    QVERIFY2(broken.reason() == reason, qPrintable(broken.text()));
    if (!sentence.isEmpty())
        QCOMPARE(broken.sentence(), sentence);
    // The command line names the key and says the rule with its numbers.
    if (!key.isEmpty())
        QVERIFY2(broken.text().startsWith(key + ": ") && broken.rule().size() > 10, qPrintable(broken.text()));
}

void ConfigurationRulesTest::onePairIsJudgedWithoutTheRest()
{
    // The router may hold the addresses a static setup needs; only the whole change
    // against its configuration can tell.
    QVERIFY(ConfigurationRules::checkValue("network.wan.proto", "static").isEmpty());
    // Against an empty configuration the static protocol alone lacks its addresses; with staticWan
    // stored it passes.
    QVERIFY(!ConfigurationRules::checkChange({{"network.wan.proto", "static"}}, {}).isEmpty());
    QVERIFY(ConfigurationRules::checkChange({{"network.wan.proto", "static"}}, pairs(staticWan)).isEmpty());
    // What one pair shows by itself is refused by itself.
    QVERIFY(ConfigurationRules::checkValue("wireless.radio0_ap.key", "12345678\nx=y").text().contains("control"));
    QVERIFY(ConfigurationRules::checkValue("network.@switch_vlan[1].ports", "0 6t").text().contains("follows"));
    QVERIFY(ConfigurationRules::checkValue("dhcp.lan.limit", "256").text().contains("0 to 255"));
}

void ConfigurationRulesTest::derivesFollowingKeys_data()
{
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QStringList>("derived");

    // An absent stored switch reads as its default: these rows show an absent WAN switch behaving
    // as on and an absent APN detection switch as off.
    QTest::newRow("WAN switched off")
        << QStringList{"network.wan.disabled=1"} << QStringList{}
        << QStringList{"network.@switch_vlan[0].ports=6t", "network.@switch_vlan[1].ports=0 1 6t"};
    QTest::newRow("WAN switched on")
        << QStringList{"network.wan.disabled=0"} << QStringList{"network.wan.disabled=1"}
        << QStringList{"network.@switch_vlan[0].ports=1 6t", "network.@switch_vlan[1].ports=0 6t"};
    QTest::newRow("WAN left on") << QStringList{"network.wan.disabled=0"} << QStringList{} << QStringList{};
    // A value equal to the stored one derives nothing, even when it is neither 0 nor 1.
    QTest::newRow("WAN switch as stored, even unreadable")
        << QStringList{"network.wan.disabled=yes"} << QStringList{"network.wan.disabled=yes"} << QStringList{};
    QTest::newRow("APN detection switched on")
        << QStringList{"kesp.apn_detection.disabled=0"} << QStringList{"kesp.apn_detection.disabled=1"}
        << QStringList{"kesp.apn_detection.actual_imsi="};
    QTest::newRow("APN detection switched off")
        << QStringList{"kesp.apn_detection.disabled=1"} << QStringList{} << QStringList{};
    // Moving from static to dhcp empties the four address keys. With proto absent, dhcp is no
    // change and derives nothing.
    QTest::newRow("DHCP switched on")
        << QStringList{"network.wan.proto=dhcp"} << staticWan
        << QStringList{"network.wan.ipaddr=", "network.wan.netmask=", "network.wan.gateway=", "network.wan.dns="};
    QTest::newRow("DHCP on already") << QStringList{"network.wan.proto=dhcp"} << QStringList{} << QStringList{};
    QTest::newRow("unrelated key") << QStringList{"wireless.radio0_ap.ssid=Werkstatt"} << staticWan
                                   << QStringList{};
}

void ConfigurationRulesTest::derivesFollowingKeys()
{
    QFETCH(QStringList, change);
    QFETCH(QStringList, current);
    QFETCH(QStringList, derived);
    QCOMPARE(ConfigurationRules::derived(pairs(change), pairs(current)), pairs(derived));
}

void ConfigurationRulesTest::formValueStandsForWhatTheFormShows_data()
{
    QTest::addColumn<ConfigurationMap>("stored");
    QTest::addColumn<ConfigurationMap>("shown");
    // One row per example from ConfigurationExamples.h: its stored configuration and the pairs the
    // form shows for it.
    for (const UnshowableValue& row : unshowableValues())
        QTest::newRow(row.name) << row.storedConfiguration() << configurationPairs(row.shown);
}

void ConfigurationRulesTest::formValueStandsForWhatTheFormShows()
{
    QFETCH(ConfigurationMap, stored);
    QFETCH(ConfigurationMap, shown);
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        // A null shown value is skipped, so each row checks only the keys it gives a value.
        if (!it.value().isNull())
            QCOMPARE(ConfigurationRules::formValue(it.key(), stored), it.value());
    }
}

void ConfigurationRulesTest::keepUneditedHandsBackStoredValues()
{
    // Values the form cannot show: a protocol other than dhcp or static, a start over 255, and
    // three DNS servers.
    const ConfigurationMap stored = pairs({"network.wan.proto=pppoe", "dhcp.lan.start=300",
                                           "network.wan.dns=1.1.1.1 2.2.2.2 3.3.3.3", "wireless.radio0_ap.ssid=Alt"});
    // What a form loaded with the stored map shows, plus one edit and a default for an
    // absent key.
    const ConfigurationMap form = pairs({"network.wan.proto=static", "dhcp.lan.start=255",
                                         "network.wan.dns=1.1.1.1 2.2.2.2", "wireless.radio0_ap.ssid=Neu",
                                         "wireless.radio0.disabled=1"});
    // Where the form still holds what it showed for a stored value, the stored value comes back.
    // The edited SSID is kept, and the default for the key absent from stored is left out.
    const ConfigurationMap kept = ConfigurationRules::keepUnedited(form, stored);
    QCOMPARE(kept, pairs({"network.wan.proto=pppoe", "dhcp.lan.start=300",
                          "network.wan.dns=1.1.1.1 2.2.2.2 3.3.3.3", "wireless.radio0_ap.ssid=Neu"}));

    // An edit away from what the form showed is the user's and is kept as edited.
    const ConfigurationMap edited = ConfigurationRules::keepUnedited(pairs({"dhcp.lan.start=254"}), stored);
    QCOMPARE(edited.value("dhcp.lan.start"), QString("254"));
}

void ConfigurationRulesTest::everyKeyHasOneRule()
{
    QSet<QString> keys;
    for (const ConfigurationRules::Rule& rule : ConfigurationRules::rules()) {
        // A repeated key fails and names itself.
        QVERIFY2(!keys.contains(rule.key), rule.key);
        keys.insert(rule.key);
        // A derived key is never read, so it has no default; every other key has one.
        QCOMPARE(rule.defaultValue == nullptr, rule.follows != nullptr);
    }
    // The rule table holds 28 distinct keys.
    QCOMPARE(keys.size(), 28);
    // The PIN, the APN password and the WiFi key are secrets, while the SSID is not.
    for (const char* secret : {"network.mobile.pincode", "network.mobile.password", "wireless.radio0_ap.key"})
        QVERIFY2(ConfigurationRules::isSecret(QString::fromLatin1(secret)), secret);
    QVERIFY(!ConfigurationRules::isSecret(u"wireless.radio0_ap.ssid"));
}

QTEST_GUILESS_MAIN(ConfigurationRulesTest)
#include "ConfigurationRulesTest.moc"
