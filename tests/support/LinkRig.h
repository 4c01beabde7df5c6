#pragma once

#include "FreePort.h"
#include "SimulatorProcess.h"

#include <session/RouterLink.h>

#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

// A router link whose discovery hears a simulator that
// serves on the discovery port, as a device serves on the port it announces to.
template <typename Link>
struct LinkRig
{
    template <typename... LinkArguments>
    explicit LinkRig(QStringList deviceArguments, LinkArguments&&... arguments)
        : api(std::forward<LinkArguments>(arguments)...)
        , device(QStringList{"--port", QString::number(api.discoveryPort())} + deviceArguments)
    {
    }
    Link api;
    SimulatorProcess device;
};

inline void announceTo(quint16 port, const QByteArray& datagram = "HGUA KESP-M KR0000001 2.0.0")
{
    QUdpSocket socket;
    socket.writeDatagram(datagram, QHostAddress::LocalHostIPv6, port);
}

// Connects to the first router heard, as the window does; true once connected.
inline bool connectToAnnouncedDevice(RouterLink& api)
{
    QObject::connect(&api, &RouterLink::configurableDeviceDetected, &api,
                     [&api](const kesp::connect::ConfigurableDevice& device) {
                         api.connect(QString::fromStdString(device.uri()));
                     });
    QSignalSpy states(&api, &RouterLink::stateChanged);
    announceTo(api.discoveryPort());
    return states.wait(5000) && QTest::qWaitFor([&] { return api.state() == "Connected"; }, 10000);
}
