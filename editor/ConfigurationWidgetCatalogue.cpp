#include "editor/ConfigurationWidget.h"

#include "editor/ConfigurationWidget_p.h"
#include "model/ConfigurationKeys.h"
#include "model/ConfigurationPayload.h"
#include "model/ConfigurationRules.h"
#include "model/ConfigurationValues.h"
#include "model/WritePlan.h"
#include "widgets/PlainTextValidator.h"
#include "widgets/AlignmentView.h"
#include "widgets/SignalChartWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

// The mapping between the fields and the device's configuration keys.

namespace {

namespace Keys = ConfigurationKeys;
using Rules = ConfigurationRules;

using namespace ConfigurationValues;

// Unsigned decimal; anything else, empty included, counts as 0.
// Long texts (an APN, an SSID) show their beginning, not their end, after a load.
void setLoadedText(QLineEdit* field, const QString& text)
{
    if (auto* validator = field->findChild<PlainTextValidator*>())
        validator->textLoaded(text);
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
    this->firmwareRevision = firmwareRevision;
    // The window calls this for every device it connects to, also for the same one
    // again: the chart shows this connection's readings only.
    signalChart->clear();
    alignmentView->clear();

    // Versions that do not parse are development builds; they get the option.
    const bool available = Rules::firmwareHas(QLatin1String(Keys::minimizeMobileTraffic), firmwareRevision);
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
               "KESP Rovured M auf Version %1 oder neuer aktualisiert werden!")
                .arg(Rules::firstFirmwareWith(QLatin1String(Keys::minimizeMobileTraffic))));
    }
}

void ConfigurationWidget::loadConfiguration(const ConfigurationMap& configuration)
{
    // Field order matters: setting a box runs its rule, which may empty or disable the
    // fields after it, so each box is set before the fields it governs.
    // A missing key reads as its default from the model's table.
    const auto value = [&configuration](const char* key) {
        return Rules::effectiveValue(configuration, QLatin1String(key));
    };
    qCDebug(lcEditor) << "loading a configuration of" << configuration.size() << "keys";

    const bool standbyOn = value(Keys::mobileDisabled) == on;
    standbyLabel->setVisible(standbyOn);
    standby->setVisible(standbyOn);
    standby->setChecked(standbyOn);

    // Older firmware does not know the key; leave it alone there.
    if (minimizeTraffic->isEnabledTo(this))
        minimizeTraffic->setChecked(value(Keys::minimizeMobileTraffic) == on);

    const QString pinCode = value(Keys::pinCode);
    pinEnabled->setChecked(!pinCode.isEmpty());
    pin->setText(pinCode);
    pin->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    apnAuto->setChecked(value(Keys::apnDetectionDisabled) == off);
    setLoadedText(apn, value(Keys::apn));
    setLoadedText(apnUsername, value(Keys::apnUsername));
    setLoadedText(apnPassword, value(Keys::apnPassword));

    wanEnabled->setChecked(value(Keys::wanDisabled) == off);
    wanDhcp->setChecked(value(Keys::wanProto) == dhcp);
    setLoadedText(wanAddressFields[0], value(Keys::wanAddress));
    setLoadedText(wanAddressFields[1], value(Keys::wanNetmask));
    setLoadedText(wanAddressFields[2], value(Keys::wanGateway));
    const QStringList dns = dnsServers(value(Keys::wanDns));
    setLoadedText(wanAddressFields[3], dns.value(0));
    setLoadedText(wanAddressFields[4], dns.value(1));

    setLoadedText(lanAddress, value(Keys::lanAddress));
    setLoadedText(lanNetmask, value(Keys::lanNetmask));
    dhcpServerEnabled->setChecked(value(Keys::dhcpServerIgnore) == off);
    dhcpStart->setValue(int(qMin(unsignedNumber(value(Keys::dhcpStart)), uint(Rules::highestDhcpNumber))));
    dhcpLimit->setValue(int(qMin(unsignedNumber(value(Keys::dhcpLimit)), uint(Rules::highestDhcpNumber))));

    wifiEnabled->setChecked(value(Keys::wifiDisabled) == off);
    setLoadedText(ssid, value(Keys::wifiSsid));
    setLoadedText(wifiKey, value(Keys::wifiKey));
    // setText() says nothing when the text stays the same, and the field starts out
    // empty without colour: an empty key loaded first would not look as wrong as it is.
    recolorWifiKey();
    // "auto" and other words read as 0, automatic. A channel above the ones offered
    // selects nothing; collecting then hands the stored value back untouched.
    const uint channelNumber = unsignedNumber(value(Keys::wifiChannel));
    channel->setCurrentIndex(channelNumber <= uint(Rules::highestChannel) ? int(channelNumber) : -1);

    zepaEnabled->setChecked(value(Keys::zepaDisabled) == off);
    lanInternetAccess->setChecked(value(Keys::lanForwardingDest) == forwardToWan);
    smsCommands->setChecked(value(Keys::smsCommandsDisabled) == off);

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
    const bool wan = wanEnabled->isChecked();
    const bool dhcpOn = wanDhcp->isChecked();
    const bool apnDetection = apnAuto->isChecked();

    // First what the fields show. A field the user cannot edit right now (disabled) or
    // that cannot show the stored value stands for the stored value; keepUnedited()
    // below hands back every value the user did not change, so an apply writes only
    // the user's changes and what follows from them.
    ConfigurationMap c;
    const auto put = [&c](const char* key, const QString& value) {
        c.insert(QLatin1String(key), value);
    };
    const auto untouched = [&c, &loadedConfiguration](const char* key) {
        c.insert(QLatin1String(key), Rules::formValue(QLatin1String(key), loadedConfiguration));
    };

    put(Keys::mobileDisabled, switchValue(standby->isChecked()));
    if (minimizeTraffic->isEnabledTo(this))
        put(Keys::minimizeMobileTraffic, switchValue(minimizeTraffic->isChecked()));
    put(Keys::pinCode, pinEnabled->isChecked() ? pin->text() : QString());
    put(Keys::apnDetectionDisabled, negativeSwitchValue(apnDetection));
    for (const auto& [key, field] : {std::pair{Keys::apn, apn}, std::pair{Keys::apnUsername, apnUsername},
                                     std::pair{Keys::apnPassword, apnPassword}}) {
        if (apnDetection)
            untouched(key);
        else
            put(key, field->text());
    }

    put(Keys::wanDisabled, negativeSwitchValue(wan));
    // Without WAN the DHCP box is off and greyed by its rule, not by the user.
    if (wanDhcp->isEnabled())
        put(Keys::wanProto, dhcpOn ? QString(dhcp) : QString(staticProto));
    else
        untouched(Keys::wanProto);
    // The address fields are enabled exactly for a static setup; otherwise they are
    // empty or show the lease, neither of which is configuration.
    if (wanAddressFields[0]->isEnabled()) {
        put(Keys::wanAddress, wanAddressFields[0]->text());
        put(Keys::wanNetmask, wanAddressFields[1]->text());
        put(Keys::wanGateway, wanAddressFields[2]->text());
        put(Keys::wanDns, dnsList(wanAddressFields[3]->text(), wanAddressFields[4]->text()));
    } else {
        for (const char* key : {Keys::wanAddress, Keys::wanNetmask, Keys::wanGateway, Keys::wanDns})
            untouched(key);
    }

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
        put(Keys::wifiChannel, automaticChannel);
    else if (channelIndex > 0)
        put(Keys::wifiChannel, QString::number(channelIndex));
    else   // a stored channel the box does not offer
        untouched(Keys::wifiChannel);

    put(Keys::zepaDisabled, negativeSwitchValue(zepaEnabled->isChecked()));
    put(Keys::lanForwardingDest, lanInternetAccess->isChecked() ? QString(forwardToWan) : QString(forwardNowhere));
    put(Keys::smsCommandsDisabled, negativeSwitchValue(smsCommands->isChecked()));

    c = Rules::keepUnedited(c, loadedConfiguration);
    // The switch port lists, the IMSI reset and the emptied WAN addresses follow the
    // boxes the user switched, and only those.
    const ConfigurationMap derived = Rules::derived(c, loadedConfiguration);
    for (auto it = derived.cbegin(); it != derived.cend(); ++it)
        c.insert(it.key(), it.value());
    // Valid is what may be written: the model's rules judge the user's changes against
    // the rest of the configuration, and the first rule broken is what the Apply
    // button's tooltip names.
    const WritePlan plan = WritePlan::prepare(loadedConfiguration, ConfigurationPayload::changes(loadedConfiguration, c),
                                              firmwareRevision);
    lastRuleBreak = plan.ruleBreak();
    // The PIN switch exists only in the form: switched on, it needs a PIN.
    if (lastRuleBreak.isEmpty() && pinEnabled->isChecked() && pin->text().isEmpty())
        lastRuleBreak = RuleBreak(QLatin1String(Keys::pinCode), RuleBreak::Reason::Pin);
    configIsValid = lastRuleBreak.isEmpty();
    return c;
}
