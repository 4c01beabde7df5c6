#pragma once

// The configuration keys the editor reads and writes. They are fixed by the device:
// configuration, section and option, where "@type[n]" names the n-th unnamed section of
// that type. Keys ending in ".disabled" are negative switches: "0" means on.
namespace ConfigurationKeys {
inline constexpr char mobileDisabled[] = "network.mobile.disabled";
inline constexpr char minimizeMobileTraffic[] = "kesp.status_checks.minimize_mobile_traffic";
inline constexpr char pinCode[] = "network.mobile.pincode";
inline constexpr char apnDetectionDisabled[] = "kesp.apn_detection.disabled";
inline constexpr char apnDetectionImsi[] = "kesp.apn_detection.actual_imsi";
inline constexpr char apn[] = "network.mobile.apn";
inline constexpr char apnUsername[] = "network.mobile.username";
inline constexpr char apnPassword[] = "network.mobile.password";
inline constexpr char wanDisabled[] = "network.wan.disabled";
inline constexpr char wanSwitchPorts[] = "network.@switch_vlan[0].ports";
inline constexpr char lanSwitchPorts[] = "network.@switch_vlan[1].ports";
inline constexpr char wanProto[] = "network.wan.proto";
inline constexpr char wanAddress[] = "network.wan.ipaddr";
inline constexpr char wanNetmask[] = "network.wan.netmask";
inline constexpr char wanGateway[] = "network.wan.gateway";
inline constexpr char wanDns[] = "network.wan.dns";
inline constexpr char lanAddress[] = "network.lan.ipaddr";
inline constexpr char lanNetmask[] = "network.lan.netmask";
inline constexpr char dhcpServerIgnore[] = "dhcp.lan.ignore";
inline constexpr char dhcpStart[] = "dhcp.lan.start";
inline constexpr char dhcpLimit[] = "dhcp.lan.limit";
inline constexpr char wifiDisabled[] = "wireless.radio0.disabled";
inline constexpr char wifiSsid[] = "wireless.radio0_ap.ssid";
inline constexpr char wifiKey[] = "wireless.radio0_ap.key";
inline constexpr char wifiChannel[] = "wireless.radio0.channel";
inline constexpr char zepaDisabled[] = "kesp.zepa.disabled";
inline constexpr char lanForwardingDest[] = "firewall.@forwarding[0].dest";
inline constexpr char smsCommandsDisabled[] = "kesp.control_messages.disabled";
} // namespace ConfigurationKeys
