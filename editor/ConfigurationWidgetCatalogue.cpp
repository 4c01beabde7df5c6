#include "editor/ConfigurationWidget.h"

#include "app/FirmwareVersion.h"
#include "editor/ConfigurationKeys.h"
#include "editor/ConfigurationWidget_p.h"
#include "widgets/SignalChartWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

// The mapping between the fields and the device's configuration keys.

namespace {

using namespace ConfigurationRules;
namespace Keys = ConfigurationKeys;

// The newest firmware that cannot minimise the mobile traffic; anything later can.
constexpr char lastFirmwareWithoutTrafficMinimising[] = "2.0.0-beta1";

const QString on = QStringLiteral("1");
const QString off = QStringLiteral("0");

QString switchValue(bool checked)
{
    return checked ? on : off;
}

// For the ".disabled" keys: a checked box means the function is on.
QString negativeSwitchValue(bool checked)
{
    return checked ? off : on;
}

// Unsigned decimal; anything else, empty included, counts as 0.
// Long texts (an APN, an SSID) show their beginning, not their end, after a load.
void setLoadedText(QLineEdit* field, const QString& text)
{
    field->setText(text);
    field->setCursorPosition(0);
}

uint unsignedNumber(const QString& text)
{
    bool ok = false;
    const uint number = text.toUInt(&ok, 10);
    return ok ? number : 0;
}

} // namespace

void ConfigurationWidget::setDeviceInfo(const QString& model, const QString& serialNumber,
                                        const QString& firmwareRevision)
{
    modelLabel->setText(model);
    serialNumberField->setText(serialNumber);
    firmwareLabel->setText(firmwareRevision);
    // The window calls this for every device it connects to, also for the same one
    // again: the chart shows this connection's readings only.
    signalChart->clear();

    // Versions that do not parse are development builds; they get the option.
    const FirmwareVersion revision(firmwareRevision.toUtf8());
    const FirmwareVersion lastWithout(lastFirmwareWithoutTrafficMinimising);
    const bool available = !revision.isValid() || lastWithout < revision;
    qCDebug(lcEditor) << "device" << model << "firmware" << firmwareRevision
                      << (available ? "can" : "cannot") << "minimise mobile traffic";

    minimizeTraffic->setEnabled(available);
    if (available) {
        minimizeTraffic->setToolTip(
            tr("Das KESP Rovured M sendet in diesem Modus so wenig\n"
               "Daten wie nur möglich über die mobile Verbindung.\n"
               "Durch das Aktivieren dieser Option können nicht alle\n"
               "Statuszustände des Gateways zuverlässig ermittelt werden."));
    } else {
        minimizeTraffic->setToolTip(
            tr("Um dieses Feature aktivieren zu können, muss die Firmware Ihres\n"
               "KESP Rovured M auf Version 2.0.0-beta2 oder neuer aktualisiert werden!"));
    }
}

void ConfigurationWidget::loadConfiguration(const ConfigurationMap& configuration)
{
    // Field order matters: setting a box runs its rule, which may empty or disable the
    // fields after it, so each box is set before the fields it governs.
    const auto value = [&configuration](const char* key, const char* defaultValue = "") {
        return configuration.value(QLatin1String(key), QLatin1String(defaultValue));
    };
    qCDebug(lcEditor) << "loading a configuration of" << configuration.size() << "keys";

    const bool standbyOn = value(Keys::mobileDisabled, "0") == on;
    standbyLabel->setVisible(standbyOn);
    standby->setVisible(standbyOn);
    standby->setChecked(standbyOn);

    // Older firmware does not know the key; leave it alone there.
    if (minimizeTraffic->isEnabledTo(this))
        minimizeTraffic->setChecked(value(Keys::minimizeMobileTraffic, "0") == on);

    const QString pinCode = value(Keys::pinCode);
    pinEnabled->setChecked(!pinCode.isEmpty());
    pin->setText(pinCode);
    pin->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    apnAuto->setChecked(value(Keys::apnDetectionDisabled, "0") == off);
    setLoadedText(apn, value(Keys::apn));
    setLoadedText(apnUsername, value(Keys::apnUsername));
    setLoadedText(apnPassword, value(Keys::apnPassword));

    wanEnabled->setChecked(value(Keys::wanDisabled, "0") == off);
    wanDhcp->setChecked(value(Keys::wanProto, "dhcp") == QLatin1String("dhcp"));
    setLoadedText(wanAddressFields[0], value(Keys::wanAddress));
    setLoadedText(wanAddressFields[1], value(Keys::wanNetmask));
    setLoadedText(wanAddressFields[2], value(Keys::wanGateway));
    // Two servers separated by one space; split at every space and keep empty parts, so
    // a lone second server (written with a leading space) comes back into its own field.
    const QStringList dns = value(Keys::wanDns).split(QLatin1Char(' '));
    setLoadedText(wanAddressFields[3], dns.value(0));
    setLoadedText(wanAddressFields[4], dns.value(1));

    setLoadedText(lanAddress, value(Keys::lanAddress));
    setLoadedText(lanNetmask, value(Keys::lanNetmask));
    dhcpServerEnabled->setChecked(value(Keys::dhcpServerIgnore, "0") == off);
    dhcpStart->setValue(int(qMin(unsignedNumber(value(Keys::dhcpStart)), 255u)));
    dhcpLimit->setValue(int(qMin(unsignedNumber(value(Keys::dhcpLimit)), 255u)));

    wifiEnabled->setChecked(value(Keys::wifiDisabled, "1") == off);
    setLoadedText(ssid, value(Keys::wifiSsid));
    setLoadedText(wifiKey, value(Keys::wifiKey));
    // setText() says nothing when the text stays the same, and the field starts out
    // empty without colour: an empty key loaded first would not look as wrong as it is.
    recolorWifiKey();
    // "auto" and other words read as 0, automatic. A channel above the ones offered
    // selects nothing; collecting then hands the stored value back untouched.
    const uint channelNumber = unsignedNumber(value(Keys::wifiChannel, "0"));
    channel->setCurrentIndex(channelNumber <= uint(highestChannel) ? int(channelNumber) : -1);

    zepaEnabled->setChecked(value(Keys::zepaDisabled, "0") == off);
    lanInternetAccess->setChecked(value(Keys::lanForwardingDest, "wan")
                                  == QLatin1String("wan"));
    smsCommands->setChecked(value(Keys::smsCommandsDisabled, "0") == off);

    // The rules above announced changes while loading; what was just loaded is by
    // definition unchanged.
    setHasNoChanges_();
    // With standby on, the owner judges the freshly loaded form once more, so the
    // buttons show its verdict rather than the blanket reset above.
    if (standbyOn)
        emit mightHaveChanges();
}

ConfigurationMap ConfigurationWidget::collectConfiguration(
    const ConfigurationMap& loadedConfiguration, bool& configIsValid) const
{
    configIsValid = (!pinEnabled->isChecked() || pin->text().size() >= minimumPinLength)
                    && wifiKey->text().size() >= minimumWifiKeyLength;

    const bool wan = wanEnabled->isChecked();
    const bool dhcp = wanDhcp->isChecked();
    const bool apnDetection = apnAuto->isChecked();

    ConfigurationMap c;
    const auto put = [&c](const char* key, const QString& value) {
        c.insert(QLatin1String(key), value);
    };

    put(Keys::mobileDisabled, switchValue(standby->isChecked()));
    if (minimizeTraffic->isEnabledTo(this))
        put(Keys::minimizeMobileTraffic, switchValue(minimizeTraffic->isChecked()));
    put(Keys::pinCode, pinEnabled->isChecked() ? pin->text() : QString());
    put(Keys::apnDetectionDisabled, negativeSwitchValue(apnDetection));
    // Only when detection is being switched back on: the empty IMSI clears what the
    // device's earlier detection recorded.
    if (apnDetection
        && loadedConfiguration.value(QLatin1String(Keys::apnDetectionDisabled)) == on)
        put(Keys::apnDetectionImsi, QString());
    if (!apnDetection) {
        put(Keys::apn, apn->text());
        put(Keys::apnUsername, apnUsername->text());
        put(Keys::apnPassword, apnPassword->text());
    }

    // Port 1 belongs either to the WAN or to the LAN switch group. The port lists are
    // the device's own notation; the editor only picks one of two fixed pairs.
    put(Keys::wanDisabled, negativeSwitchValue(wan));
    put(Keys::wanSwitchPorts, wan ? QStringLiteral("1 6t") : QStringLiteral("6t"));
    put(Keys::lanSwitchPorts, wan ? QStringLiteral("0 6t") : QStringLiteral("0 1 6t"));
    put(Keys::wanProto, dhcp ? QStringLiteral("dhcp") : QStringLiteral("static"));
    // With DHCP the fields show the lease; it is not configuration.
    put(Keys::wanAddress, dhcp ? QString() : wanAddressFields[0]->text());
    put(Keys::wanNetmask, dhcp ? QString() : wanAddressFields[1]->text());
    put(Keys::wanGateway, dhcp ? QString() : wanAddressFields[2]->text());
    QString dns;
    if (!dhcp) {
        dns = wanAddressFields[3]->text();
        if (!wanAddressFields[4]->text().isEmpty())
            dns += QLatin1Char(' ') + wanAddressFields[4]->text();
    }
    put(Keys::wanDns, dns);

    put(Keys::lanAddress, lanAddress->text());
    put(Keys::lanNetmask, lanNetmask->text());
    put(Keys::dhcpServerIgnore, negativeSwitchValue(dhcpServerEnabled->isChecked()));
    put(Keys::dhcpStart, QString::number(dhcpStart->value()));
    put(Keys::dhcpLimit, QString::number(dhcpLimit->value()));

    put(Keys::wifiDisabled, negativeSwitchValue(wifiEnabled->isChecked()));
    put(Keys::wifiSsid, ssid->text());
    put(Keys::wifiKey, wifiKey->text());
    const int channelIndex = channel->currentIndex();
    if (channelIndex == 0)
        put(Keys::wifiChannel, QStringLiteral("auto"));
    else if (channelIndex > 0)
        put(Keys::wifiChannel, QString::number(channelIndex));
    else   // a stored channel the box does not offer: never rewrite what was not touched
        put(Keys::wifiChannel,
            loadedConfiguration.value(QLatin1String(Keys::wifiChannel), QStringLiteral("auto")));

    put(Keys::zepaDisabled, negativeSwitchValue(zepaEnabled->isChecked()));
    put(Keys::lanForwardingDest,
        lanInternetAccess->isChecked() ? QStringLiteral("wan") : QStringLiteral("NULL"));
    put(Keys::smsCommandsDisabled, negativeSwitchValue(smsCommands->isChecked()));
    return c;
}
