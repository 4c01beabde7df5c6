// One preparation of a write for the window, set and apply: what is sent, and what is
// refused with which key and rule.
#include <model/WritePlan.h>

#include <QtTest>

// Each test prepares a plan from the router's current values, the wanted values and a firmware
// revision, then checks what the plan would send.
class WritePlanTest : public QObject
{
    Q_OBJECT

private:
    // The router's current values: the WAN enabled, port 1 in the first switch VLAN, the radio
    // off.
    static ConfigurationMap router()
    {
        return {{"network.wan.disabled", "0"},
                {"network.wan.proto", "dhcp"},
                {"network.@switch_vlan[0].ports", "1 6t"},
                {"network.@switch_vlan[1].ports", "0 6t"},
                {"network.lan.ipaddr", "192.168.1.1"},
                {"wireless.radio0.disabled", "1"},
                {"wireless.radio0_ap.ssid", "Werkstatt"}};
    }

private slots:
    void sendsWhatDiffersWithWhatFollows();
    void valuesTheRouterHoldsSendNothing();
    void brokenRuleNamesKeyAndRuleButNoValue();
    void everyReasonIsSaidInBothLanguages();
};

void WritePlanTest::sendsWhatDiffersWithWhatFollows()
{
    // The unchanged SSID is asked for as well; it appears in pairs() but not among the
    // differences.
    const WritePlan plan = WritePlan::prepare(
        router(), {{"network.wan.disabled", "1"}, {"wireless.radio0_ap.ssid", "Werkstatt"}}, "2.0.0");
    QVERIFY(plan.isSound());
    // Port 1 joins the LAN: both port lists follow the switch.
    const ConfigurationMap expected{{"network.wan.disabled", "1"},
                                    {"network.@switch_vlan[0].ports", "6t"},
                                    {"network.@switch_vlan[1].ports", "0 1 6t"}};
    // Disabling the WAN also moves port 1 from the first VLAN's port list to the second.
    QCOMPARE(plan.differences(), expected);
    QVERIFY(plan.pairs().contains("wireless.radio0_ap.ssid"));
    // The payload holds only the differences, one key=value line each, ended by a line feed and in
    // ascending key order.
    QCOMPARE(plan.payload(), QString("network.@switch_vlan[0].ports=6t\nnetwork.@switch_vlan[1].ports=0 1 6t\n"
                                     "network.wan.disabled=1\n"));
}

void WritePlanTest::valuesTheRouterHoldsSendNothing()
{
    const WritePlan plan = WritePlan::prepare(router(), {{"network.lan.ipaddr", "192.168.1.1"}}, "2.0.0");
    QVERIFY(plan.isSound());
    QVERIFY(plan.isEmpty());
    QVERIFY(plan.payload().isEmpty());
}

void WritePlanTest::brokenRuleNamesKeyAndRuleButNoValue()
{
    // The six-character key is too short. A plan with a broken rule is empty, so the valid address
    // change is not sent either.
    const WritePlan plan =
        WritePlan::prepare(router(), {{"wireless.radio0_ap.key", "geheim"}, {"network.lan.ipaddr", "10.0.0.1"}}, {});
    QVERIFY(!plan.isSound());
    QVERIFY(plan.isEmpty());
    QCOMPARE(plan.ruleBreak().key(), QString("wireless.radio0_ap.key"));
    QCOMPARE(plan.ruleBreak().reason(), RuleBreak::Reason::WifiKey);
    QCOMPARE(plan.ruleBreak().text(), QString("wireless.radio0_ap.key: a WiFi key has at least 8 characters"));
    QCOMPARE(plan.ruleBreak().sentence(), QString("Das Passwort hat mindestens 8 Zeichen."));
    // The text names the key and the rule only, so it can be shown without the value.
    QVERIFY(!plan.ruleBreak().text().contains("geheim"));
}

void WritePlanTest::everyReasonIsSaidInBothLanguages()
{
    // A reason added without its words would show an empty tooltip or message.
    for (int reason = int(RuleBreak::Reason::ControlCharacter); reason <= int(RuleBreak::lastReason); ++reason) {
        const RuleBreak broken("network.lan.ipaddr", RuleBreak::Reason(reason),
                               {"192.168.1.0", "192.168.1.0/24", "192.168.1.255"});
        QVERIFY2(!broken.rule().isEmpty(), qPrintable(QString::number(reason)));
        QVERIFY2(!broken.sentence().isEmpty(), qPrintable(QString::number(reason)));
    }
}

// No application object: the plans are built from maps and strings alone.
QTEST_APPLESS_MAIN(WritePlanTest)
#include "WritePlanTest.moc"
