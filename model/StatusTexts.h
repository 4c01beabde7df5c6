#pragma once

#include "model/ConfigurationMap.h"

#include <QCoreApplication>
#include <QString>
#include <QVector>

#include <optional>

// The status keys of an STRS answer. They are fixed by the device.
namespace StatusKeys {
inline constexpr char mobileRssi[] = "interface.mobile.rssi";
inline constexpr char mobileModemState[] = "interface.mobile.modem-state";
inline constexpr char mobileLink[] = "interface.mobile.link";
inline constexpr char mobileEnabled[] = "interface.mobile.enabled";
inline constexpr char port1Link[] = "interface.eth0.1.link";
inline constexpr char port1Address[] = "interface.eth0.1.address";
inline constexpr char port1Netmask[] = "interface.eth0.1.netmask";
inline constexpr char port1Gateway[] = "interface.eth0.1.gateway";
inline constexpr char port1Dns[] = "interface.eth0.1.dns";
inline constexpr char port2Link[] = "interface.eth0.2.link";
inline constexpr char tunnelLink[] = "interface.tap_kesp.link";
inline constexpr char tunnelEnabled[] = "interface.tap_kesp.enabled";
} // namespace StatusKeys

// Turns the device's status map into the words the user reads: German for the window
// (and kesp-cli status --json, whose keys scripts already read), English for kesp-cli.
// Pure functions without widgets, so that the editor's labels and the command-line tool
// say the same thing.
//
// Every key reads as the empty text when absent; numbers that do not parse count as 0
// and only the exact text "true" counts as true, so a partial or garbled status never
// fails, it just reads as "not connected".
class StatusTexts
{
    Q_DECLARE_TR_FUNCTIONS(StatusTexts)

public:
    enum class Language { German, English };

    // The modem reports this state when the SIM refused the configured PIN.
    static constexpr int wrongPinState = -8;
    // At or below this the modem has no usable signal reading.
    static constexpr int noSignalRssi = -200;

    // One line of the whole status as the command-line tool prints it: "label: text".
    struct Line
    {
        QString label;
        QString text;
    };

    // What Port 1 obtained by DHCP, split into the editor's five address fields.
    struct Lease
    {
        QString address;
        QString netmask;
        QString gateway;
        QString primaryDns;
        QString secondaryDns;
    };

    // Whether the status shown reads the key; what a reader of the status keeps.
    static bool isStatusKey(QStringView key);

    static int number(const ConfigurationMap& status, const QString& key);
    static bool isTrue(const ConfigurationMap& status, const QString& key);

    static int modemState(const ConfigurationMap& status);
    static QString modemStateText(int state, bool link, bool enabled, Language language = Language::German);
    static QString linkText(bool link, Language language = Language::German);
    static QString tunnelText(bool link, bool enabled, Language language = Language::German);

    // "-" without a reading, otherwise the reading as received followed by " dBm".
    static QString signalStrength(const ConfigurationMap& status);
    // The signal reading in dBm for charts and logs: nothing when the modem has none
    // (noSignalRssi or below) and nothing when the value is missing or not a number,
    // where the label's rule would read 0 dBm, a strength no modem reports.
    static std::optional<int> signalReading(const ConfigurationMap& status);
    static QString mobileStatus(const ConfigurationMap& status, Language language = Language::German);
    static QString port1Status(const ConfigurationMap& status, Language language = Language::German);
    static QString port2Status(const ConfigurationMap& status, Language language = Language::German);
    static QString remoteAccessStatus(const ConfigurationMap& status, Language language = Language::German);
    static Lease port1Lease(const ConfigurationMap& status);

    // The whole status, in the order of the editor's pages.
    static QVector<Line> lines(const ConfigurationMap& status, Language language = Language::German);
};
