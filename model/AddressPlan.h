#pragma once

#include "model/ConfigurationMap.h"
#include "model/RuleBreak.h"

// How the router's addresses work together: host addresses that are not the network's
// own, a WAN netmask that can carry a host and a gateway, a WAN and a LAN that do not
// overlap, a gateway inside the WAN, a DHCP pool inside the LAN that hands out neither
// its broadcast address nor the router's own.
//
// Each rule is judged only when the change touches one of the keys it relates, and then
// against the whole configuration that results: what the router stores and the user did
// not touch never blocks an unrelated edit.
class AddressPlan
{
public:
    // The first rule the change breaks; empty when none. Values that are not complete
    // addresses are left to the rules of their kind.
    static RuleBreak check(const ConfigurationMap& change, const ConfigurationMap& current);
};
