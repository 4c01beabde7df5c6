#pragma once

#include "editor/ConfigurationWidget.h"
#include "widgets/KespColors.h"

#include <QLineEdit>
#include <QPalette>
#include <QtGlobal>

// Finds a field of the editor by its object name; a missing one ends the test run,
// since every later check on it would be meaningless.
template<typename Widget>
Widget* editorChild(const ConfigurationWidget& editor, const char* objectName)
{
    auto* widget = editor.findChild<Widget*>(QLatin1String(objectName));
    if (!widget)
        qFatal("the editor has no %s named \"%s\"", Widget::staticMetaObject.className(),
               objectName);
    return widget;
}

inline bool isMarkedInvalid(const QWidget* field)
{
    return field->palette().color(QPalette::Active, QPalette::Base) == KespColors::invalidInput;
}

// The configuration of a device set up with a static WAN address and manual APN, every
// catalogue key present, so that each one is loaded into a field and collected back.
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
