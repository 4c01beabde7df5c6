#pragma once

#include <QMetaType>
#include <QString>

namespace kesp::connect {
class ConfigurableDevice;
}

// A router as it announced itself. Every field comes from whoever sent the
// announcement: escape it (OutsideText) before it is shown.
struct DeviceIdentity
{
    QString model;
    QString serialNumber;
    QString firmwareRevision;
    QString uri;

    static DeviceIdentity of(const kesp::connect::ConfigurableDevice& device);
    // The network interface the announcement came in on, as the address's scope names
    // it; empty when it names none.
    QString interfaceName() const;
};

Q_DECLARE_METATYPE(DeviceIdentity)
