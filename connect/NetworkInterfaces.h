#pragma once

#include <string>
#include <vector>

namespace kesp::connect {

struct NetworkInterface
{
    unsigned index = 0;
    std::string name;
};

// The interfaces that can carry a device's announcement: up, multicast-capable and
// with IPv6, in ascending index order. Asking the kernel to join the group is no test
// of that: Linux accepts a join on loopback, on interfaces that are down and on
// interfaces without IPv6 alike.
std::vector<NetworkInterface> multicastInterfaces();

// The interface's name for a scope id, empty when there is none.
std::string interfaceName(unsigned index);

} // namespace kesp::connect
