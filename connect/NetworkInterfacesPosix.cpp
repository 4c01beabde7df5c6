/*
 * Lists the interfaces through getifaddrs, which gives one entry per address, so an interface with
 * several IPv6 addresses turns up several times and is kept once by index. The list is then sorted
 * by index, and interfaceName maps an index back to its name.
 */
#include "NetworkInterfaces.h"

#include <algorithm>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace kesp::connect {

std::vector<NetworkInterface> multicastInterfaces()
{
    std::vector<NetworkInterface> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return result;

    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // Only IPv6 address entries count; entries with no address at all are skipped.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET6)
            continue;
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_MULTICAST) || (flags & IFF_LOOPBACK))
            continue;
        const unsigned index = if_nametoindex(entry->ifa_name);
        // if_nametoindex gives 0 for a name it does not know.
        if (index == 0)
            continue;
        const bool known = std::any_of(result.begin(), result.end(),
                                       [&](const NetworkInterface& i) { return i.index == index; });
        if (!known)
            result.push_back({index, entry->ifa_name});
    }
    freeifaddrs(list);

    // Sorting after collecting gives the ascending order whatever order getifaddrs used.
    std::sort(result.begin(), result.end(),
              [](const NetworkInterface& a, const NetworkInterface& b) { return a.index < b.index; });
    return result;
}

std::string interfaceName(unsigned index)
{
    char name[IF_NAMESIZE] = {};
    // Index 0 is never an interface; if_indextoname returns null for an unknown index.
    if (index == 0 || !if_indextoname(index, name))
        return {};
    return name;
}

} // namespace kesp::connect
