#include "NetworkInterfaces.h"

// Windows lists its adapters through the IP helper: the first call, without a buffer,
// only tells the size needed; the second fills it. Any other answer means no adapters.
#include <winsock2.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <vector>

namespace kesp::connect {

std::vector<NetworkInterface> multicastInterfaces()
{
    std::vector<NetworkInterface> result;
    ULONG size = 0;
    if (GetInterfaceInfo(nullptr, &size) != ERROR_INSUFFICIENT_BUFFER || size == 0)
        return result;
    std::vector<unsigned char> buffer(size);
    auto* info = reinterpret_cast<IP_INTERFACE_INFO*>(buffer.data());
    if (GetInterfaceInfo(info, &size) != NO_ERROR)
        return result;
    for (LONG i = 0; i < info->NumAdapters; ++i)
        result.push_back({static_cast<unsigned>(info->Adapter[i].Index), interfaceName(info->Adapter[i].Index)});
    return result;
}

std::string interfaceName(unsigned index)
{
    char name[NDIS_IF_MAX_STRING_SIZE + 1] = {};
    NET_LUID luid;
    if (index == 0 || ConvertInterfaceIndexToLuid(index, &luid) != NO_ERROR
        || ConvertInterfaceLuidToNameA(&luid, name, sizeof name) != NO_ERROR)
        return {};
    return name;
}

} // namespace kesp::connect
