#pragma once

#include <connect/ConfigurableDevice.h>

#include <QMetaType>
#include <QString>

// A router as it announced itself. Every field comes from whoever sent the
// announcement: escape it (OutsideText) before it is shown.
struct DeviceIdentity
{
    QString model;
    QString serialNumber;
    QString firmwareRevision;
    QString uri;

    static DeviceIdentity of(const kesp::connect::ConfigurableDevice& device)
    {
        const auto text = [](const std::string& bytes) {
            return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
        };
        return {text(device.model()), text(device.serialNumber()), text(device.firmwareRevision()),
                text(device.uri())};
    }
};

Q_DECLARE_METATYPE(DeviceIdentity)
