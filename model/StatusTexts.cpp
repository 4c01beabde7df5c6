/*
 * Turns a status map into the phrases that are shown. number() and isTrue() read single keys and
 * turn absent or malformed values into 0 or false. modemStateText(), linkText() and tunnelText()
 * pick a phrase from a state and flags; the per-port functions feed them the right keys, and
 * lines() gathers everything into label/text pairs. Every phrase passes through in(), so the
 * choice between English and German is made in one place.
 */
#include "model/StatusTexts.h"

#include <QStringList>

namespace {

using Language = StatusTexts::Language;

// The German words are the window's own (translated there when it speaks another
// language); the English ones are kesp-cli's.
QString in(Language language, const char* english, const QString& german)
{
    // Both texts are built before the choice is made, so tr() runs even for English; only the
    // language decides which one is returned.
    return language == Language::English ? QString::fromLatin1(english) : german;
}

} // namespace

bool StatusTexts::isStatusKey(QStringView key)
{
    namespace Keys = StatusKeys;
    // A linear scan over the twelve StatusKeys; the comparison is exact and case-sensitive, so a
    // key that differs in case or carries extra characters is not a status key.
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
    // toInt in base 10 fails on an absent key (empty text) and on text such as "12abc"; every
    // failure gives 0, which modemStateText() reads as state 0.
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

QString StatusTexts::modemStateText(int state, bool link, bool enabled, Language language)
{
    // Any state without its own case falls to default: for example 2 or -9 reads "unknown modem
    // error", while -8 (wrongPinState) has its own text.
    switch (state) {
    case 1:
        return in(language, "initialising the modem", tr("Modem initialisieren."));
    case 0:
        // A missing state also lands here, so the link decides before anything else.
        if (link)
            return in(language, "connected", tr("Verbunden"));
        // The enabled flag matters only without a link: link false and enabled true gives
        // "connecting...", and both false gives "standby".
        if (enabled)
            return in(language, "connecting...", tr("Verbindet..."));
        return in(language, "standby", tr("Bereitschaftmodus"));
    case -1:
        return in(language, "internal modem error", tr("Interner Modem-Fehler."));
    case -2:
        return in(language, "PIN missing", tr("PIN fehlt."));
    case -3:
        return in(language, "SIM card locked; it must be unlocked by hand",
                  tr("SIM-Karte gesperrt - SIM muss manuell entsperrt werden."));
    case -4:
        return in(language, "no SIM card inserted", tr("SIM Karte nicht eingelegt."));
    case -5:
        return in(language, "SMS function not ready", tr("SMS Funktion nicht bereit."));
    case -6:
        return in(language, "no network reception", tr("Kein Netzempfang."));
    case -7:
        return in(language, "no provider", tr("Kein Provider."));
    case wrongPinState:
        return in(language, "the PIN is wrong", tr("PIN ist inkorrekt."));
    default:
        return in(language, "unknown modem error", tr("Unbekannter Modem-Fehler."));
    }
}

QString StatusTexts::linkText(bool link, Language language)
{
    return link ? in(language, "connected", tr("Verbunden")) : in(language, "not connected", tr("Nicht Verbunden"));
}

QString StatusTexts::tunnelText(bool link, bool enabled, Language language)
{
    // Same order as state 0 of the modem: the link first, then enabled, but the last word is "off"
    // instead of "standby".
    if (link)
        return in(language, "connected", tr("Verbunden"));
    if (enabled)
        return in(language, "connecting...", tr("Verbindet..."));
    return in(language, "off", tr("Aus"));
}

QString StatusTexts::signalStrength(const ConfigurationMap& status)
{
    // The raw text, not the parsed number, follows the check, so "-85" reads "-85 dBm", and -200
    // or lower reads "-".
    if (number(status, StatusKeys::mobileRssi) <= noSignalRssi)
        return QStringLiteral("-");
    return status.value(StatusKeys::mobileRssi) + QLatin1String(" dBm");
}

std::optional<int> StatusTexts::signalReading(const ConfigurationMap& status)
{
    bool ok = false;
    // Unlike number(), the parse result is kept here, so an absent or non-numeric value gives no
    // reading instead of 0; for example "-85" gives -85 and "-200" gives nothing.
    const int value = status.value(StatusKeys::mobileRssi).toInt(&ok, 10);
    if (!ok || value <= noSignalRssi)
        return std::nullopt;
    return value;
}

QString StatusTexts::mobileStatus(const ConfigurationMap& status, Language language)
{
    // The modem's state, link and enabled flags are read separately, so a missing state with link
    // "true" still reads as connected.
    return modemStateText(modemState(status), isTrue(status, StatusKeys::mobileLink),
                          isTrue(status, StatusKeys::mobileEnabled), language);
}

QString StatusTexts::port1Status(const ConfigurationMap& status, Language language)
{
    return linkText(isTrue(status, StatusKeys::port1Link), language);
}

QString StatusTexts::port2Status(const ConfigurationMap& status, Language language)
{
    return linkText(isTrue(status, StatusKeys::port2Link), language);
}

QString StatusTexts::remoteAccessStatus(const ConfigurationMap& status, Language language)
{
    return tunnelText(isTrue(status, StatusKeys::tunnelLink), isTrue(status, StatusKeys::tunnelEnabled), language);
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
    // QStringList::value() gives an empty string past the end, so a single server leaves
    // secondaryDns empty, and an absent key gives an empty primaryDns as well.
    lease.primaryDns = dns.value(0);
    lease.secondaryDns = dns.value(1);
    return lease;
}

QVector<StatusTexts::Line> StatusTexts::lines(const ConfigurationMap& status, Language language)
{
    const Lease lease = port1Lease(status);
    // The second server is added back, after one space, only when it is non-empty; for example "a
    // b" (a doubled space) shows as "a" alone.
    QString dns = lease.primaryDns;
    if (!lease.secondaryDns.isEmpty())
        dns += QLatin1Char(' ') + lease.secondaryDns;
    // Address, netmask and gateway are passed on exactly as received, and absent ones as empty
    // text; only the status lines go through the language.
    return {
        {in(language, "Mobile status", tr("Mobile Status")), mobileStatus(status, language)},
        {in(language, "Signal strength", tr("Signalstärke")), signalStrength(status)},
        {in(language, "Port 1 status", tr("Port 1 Status")), port1Status(status, language)},
        {in(language, "Port 1 IP address", tr("Port 1 IP Adresse")), lease.address},
        {in(language, "Port 1 netmask", tr("Port 1 Netzwerkmaske")), lease.netmask},
        {in(language, "Port 1 gateway", tr("Port 1 Gateway")), lease.gateway},
        {in(language, "Port 1 DNS servers", tr("Port 1 DNS Server")), dns},
        {in(language, "Port 2 status", tr("Port 2 Status")), port2Status(status, language)},
        {in(language, "ZEPA status", tr("ZEPA Status")), remoteAccessStatus(status, language)},
    };
}
