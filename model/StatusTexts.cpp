#include "model/StatusTexts.h"

#include <QStringList>

bool StatusTexts::isStatusKey(QStringView key)
{
    namespace Keys = StatusKeys;
    for (const char* known : {Keys::mobileRssi, Keys::mobileModemState, Keys::mobileLink, Keys::mobileEnabled,
                              Keys::port1Link, Keys::port1Address, Keys::port1Netmask, Keys::port1Gateway,
                              Keys::port1Dns, Keys::port2Link, Keys::tunnelLink, Keys::tunnelEnabled}) {
        if (key == QLatin1String(known))
            return true;
    }
    return false;
}

int StatusTexts::number(const ConfigurationMap& status, const QString& key)
{
    bool ok = false;
    const int value = status.value(key).toInt(&ok, 10);
    return ok ? value : 0;
}

bool StatusTexts::isTrue(const ConfigurationMap& status, const QString& key)
{
    // The device writes "true"; "True" or "1" are not its words and mean nothing.
    return status.value(key) == QLatin1String("true");
}

int StatusTexts::modemState(const ConfigurationMap& status)
{
    return number(status, StatusKeys::mobileModemState);
}

QString StatusTexts::modemStateText(int state, bool link, bool enabled)
{
    switch (state) {
    case 1:
        return tr("Modem initialisieren.");
    case 0:
        // A missing state also lands here, so the link decides before anything else.
        if (link)
            return tr("Verbunden");
        if (enabled)
            return tr("Verbindet...");
        return tr("Bereitschaftmodus");
    case -1:
        return tr("Interner Modem-Fehler.");
    case -2:
        return tr("PIN fehlt.");
    case -3:
        return tr("SIM-Karte gesperrt - SIM muss manuell entsperrt werden.");
    case -4:
        return tr("SIM Karte nicht eingelegt.");
    case -5:
        return tr("SMS Funktion nicht bereit.");
    case -6:
        return tr("Kein Netzempfang.");
    case -7:
        return tr("Kein Provider.");
    case wrongPinState:
        return tr("PIN ist inkorrekt.");
    default:
        return tr("Unbekannter Modem-Fehler.");
    }
}

QString StatusTexts::linkText(bool link)
{
    return link ? tr("Verbunden") : tr("Nicht Verbunden");
}

QString StatusTexts::tunnelText(bool link, bool enabled)
{
    if (link)
        return tr("Verbunden");
    if (enabled)
        return tr("Verbindet...");
    return tr("Aus");
}

QString StatusTexts::signalStrength(const ConfigurationMap& status)
{
    if (number(status, StatusKeys::mobileRssi) <= noSignalRssi)
        return QStringLiteral("-");
    return status.value(StatusKeys::mobileRssi) + QLatin1String(" dBm");
}

std::optional<int> StatusTexts::signalReading(const ConfigurationMap& status)
{
    bool ok = false;
    const int value = status.value(StatusKeys::mobileRssi).toInt(&ok, 10);
    if (!ok || value <= noSignalRssi)
        return std::nullopt;
    return value;
}

QString StatusTexts::mobileStatus(const ConfigurationMap& status)
{
    return modemStateText(modemState(status), isTrue(status, StatusKeys::mobileLink),
                          isTrue(status, StatusKeys::mobileEnabled));
}

QString StatusTexts::port1Status(const ConfigurationMap& status)
{
    return linkText(isTrue(status, StatusKeys::port1Link));
}

QString StatusTexts::port2Status(const ConfigurationMap& status)
{
    return linkText(isTrue(status, StatusKeys::port2Link));
}

QString StatusTexts::remoteAccessStatus(const ConfigurationMap& status)
{
    return tunnelText(isTrue(status, StatusKeys::tunnelLink),
                      isTrue(status, StatusKeys::tunnelEnabled));
}

StatusTexts::Lease StatusTexts::port1Lease(const ConfigurationMap& status)
{
    // Split at every single space and keep empty parts, as the configuration's own DNS
    // list is split: a doubled space leaves the second server empty.
    const QStringList dns = status.value(StatusKeys::port1Dns).split(QLatin1Char(' '));
    Lease lease;
    lease.address = status.value(StatusKeys::port1Address);
    lease.netmask = status.value(StatusKeys::port1Netmask);
    lease.gateway = status.value(StatusKeys::port1Gateway);
    lease.primaryDns = dns.value(0);
    lease.secondaryDns = dns.value(1);
    return lease;
}

QVector<StatusTexts::Line> StatusTexts::lines(const ConfigurationMap& status)
{
    const Lease lease = port1Lease(status);
    QString dns = lease.primaryDns;
    if (!lease.secondaryDns.isEmpty())
        dns += QLatin1Char(' ') + lease.secondaryDns;
    return {
        {tr("Mobile Status"), mobileStatus(status)},
        {tr("Signalstärke"), signalStrength(status)},
        {tr("Port 1 Status"), port1Status(status)},
        {tr("Port 1 IP Adresse"), lease.address},
        {tr("Port 1 Netzwerkmaske"), lease.netmask},
        {tr("Port 1 Gateway"), lease.gateway},
        {tr("Port 1 DNS Server"), dns},
        {tr("Port 2 Status"), port2Status(status)},
        {tr("ZEPA Status"), remoteAccessStatus(status)},
    };
}
