#include "FreePort.h"

#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QUdpSocket>

#include <algorithm>

namespace {

// The first port of the kernel's range for the local ends of connections.
int firstEphemeralPort()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int first = QString::fromLatin1(range.readAll()).simplified().section(QLatin1Char(' '), 0, 0).toInt(&ok);
        if (ok && first > 1024)
            return first;
    }
    return 32768;
}

} // namespace

quint16 freeSharedPort()
{
    // Picked at random, so that tests running side by side rarely try the same one.
    const int lowest = 10000;
    const int end = std::max(lowest + 1000, firstEphemeralPort());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto port = quint16(QRandomGenerator::global()->bounded(lowest, end));
        QTcpServer server;
        QUdpSocket socket;
        if (server.listen(QHostAddress::LocalHostIPv6, port) && socket.bind(QHostAddress::AnyIPv6, port))
            return port;
    }
    return 0;
}
