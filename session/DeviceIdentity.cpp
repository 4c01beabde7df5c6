/*
 * Builds an identity from a discovered device by turning each of its byte strings into UTF-8 text.
 * It also finds the interface name from the scope id in a link-local URI.
 */
#include "DeviceIdentity.h"

#include <connect/ConfigurableDevice.h>
#include <connect/NetworkInterfaces.h>

DeviceIdentity DeviceIdentity::of(const kesp::connect::ConfigurableDevice& device)
{
    // The explicit length keeps every byte, including any embedded null.
    const auto text = [](const std::string& bytes) {
        return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
    };
    return {text(device.model()), text(device.serialNumber()), text(device.firmwareRevision()), text(device.uri())};
}

QString DeviceIdentity::interfaceName() const
{
    // The scope id between "%" and "]" of a link-local URI names the interface it was heard on.
    const int percent = uri.indexOf(QLatin1Char('%'));
    const int bracket = uri.indexOf(QLatin1Char(']'));
    // With no '%', or with a ']' that is missing or comes before it, there is no scope.
    if (percent < 0 || bracket < percent)
        return {};
    bool ok = false;
    // Example: "[fe80::1%3]" gives "3", so index 3. A non-numeric scope such as "eth0" fails and
    // gives an empty name.
    const unsigned index = uri.mid(percent + 1, bracket - percent - 1).toUInt(&ok);
    return ok ? QString::fromStdString(kesp::connect::interfaceName(index)) : QString();
}
