#include "editor/ConfigurationWidget.h"

#include "editor/FormParts.h"
#include "model/ConfigurationKeys.h"
#include "widgets/IPv4AddressValidator.h"
#include "widgets/KespColors.h"

#include <QComboBox>
#include <QCursor>
#include <QToolTip>

// The rules between the fields: what a switch greys out, empties or colours, and which
// edits make the editor say mightHaveChanges.

using namespace FormParts;

namespace {

using Rules = ConfigurationRules;
namespace Keys = ConfigurationKeys;

constexpr int standbyToolTipMilliseconds = 8000;

} // namespace

void ConfigurationWidget::connectFieldRules()
{
    connect(standby, &QCheckBox::toggled, this, &ConfigurationWidget::onStandbyToggled);
    connect(pinEnabled, &QCheckBox::toggled, this, &ConfigurationWidget::onPinEnabledToggled);
    connect(pin, &QLineEdit::textChanged, this, [this] {
        emit mightHaveChanges();
        recolorPinField();
    });
    connect(apnAuto, &QCheckBox::toggled, this, &ConfigurationWidget::onApnAutoToggled);
    connect(wanEnabled, &QCheckBox::toggled, this, &ConfigurationWidget::onWanEnabledToggled);
    connect(wanDhcp, &QCheckBox::toggled, this, &ConfigurationWidget::onWanDhcpToggled);
    connect(wifiKey, &QLineEdit::textChanged, this, [this] {
        emit mightHaveChanges();
        recolorWifiKey();
    });

    // Typed fields report when the user is done with them, not on every keystroke.
    for (QLineEdit* field : {apn, apnUsername, apnPassword, lanAddress, lanNetmask, ssid})
        connect(field, &QLineEdit::editingFinished, this, &ConfigurationWidget::mightHaveChanges);
    for (QLineEdit* field : wanAddressFields)
        connect(field, &QLineEdit::editingFinished, this, &ConfigurationWidget::mightHaveChanges);
    // A line edit reports no finished editing while its validator finds the text
    // incomplete, so an address being typed also reports each keystroke of the user:
    // Apply must turn grey as soon as an address field turns light red.
    for (QLineEdit* field : wanAddressFields)
        connect(field, &QLineEdit::textEdited, this, &ConfigurationWidget::mightHaveChanges);
    connect(lanAddress, &QLineEdit::textEdited, this, &ConfigurationWidget::mightHaveChanges);
    // The same for a text that still holds a control character the router sent.
    for (QLineEdit* field : {apn, apnUsername, apnPassword, ssid})
        connect(field, &QLineEdit::textEdited, this, &ConfigurationWidget::mightHaveChanges);
    for (QSpinBox* box : {dhcpStart, dhcpLimit})
        connect(box, &QSpinBox::editingFinished, this, &ConfigurationWidget::mightHaveChanges);
    for (QCheckBox* box : {minimizeTraffic, dhcpServerEnabled, wifiEnabled, zepaEnabled,
                           lanInternetAccess, smsCommands})
        connect(box, &QCheckBox::toggled, this, &ConfigurationWidget::mightHaveChanges);
    connect(channel, &QComboBox::currentTextChanged, this, &ConfigurationWidget::mightHaveChanges);
}

void ConfigurationWidget::onStandbyToggled(bool checked)
{
    emit mightHaveChanges();
    // Standby cuts the mobile internet connection, so say so at once, where the user
    // is looking, rather than waiting for a hover.
    if (checked)
        QToolTip::showText(QCursor::pos(), standby->toolTip(), standby, QRect(),
                           standbyToolTipMilliseconds);
}

void ConfigurationWidget::onPinEnabledToggled(bool checked)
{
    emit mightHaveChanges();
    pin->setEnabled(checked);
    if (!checked)
        pin->clear();
    recolorPinField();
}

void ConfigurationWidget::recolorPinField()
{
    // A PIN switched on needs one: the switch exists only in the form.
    const bool tooShort = pinEnabled->isChecked()
        && (pin->text().isEmpty() || !Rules::checkValue(QLatin1String(Keys::pinCode), pin->text()).isEmpty());
    setBaseColor(pin, tooShort ? KespColors::invalidInput
                               : mobilePage->palette().color(QPalette::Base));
}

void ConfigurationWidget::onApnAutoToggled(bool checked)
{
    emit mightHaveChanges();
    for (QLineEdit* field : {apn, apnUsername, apnPassword})
        field->setEnabled(!checked);
}

void ConfigurationWidget::onWanEnabledToggled(bool checked)
{
    emit mightHaveChanges();
    // Without WAN the port joins the LAN, and DHCP from the WAN side makes no sense.
    if (!checked)
        wanDhcp->setChecked(false);
    wanDhcp->setEnabled(checked);
    setWanAddressFieldsEnabled(checked && !wanDhcp->isChecked());
}

void ConfigurationWidget::onWanDhcpToggled(bool checked)
{
    emit mightHaveChanges();
    setWanAddressFieldsEnabled(!checked);
}

void ConfigurationWidget::setWanAddressFieldsEnabled(bool enabled)
{
    // Switching between DHCP and static always starts from empty fields, so an address
    // leased by DHCP never passes for a static one.
    for (QLineEdit* field : wanAddressFields) {
        field->setEnabled(enabled);
        field->clear();
    }
    for (IPv4AddressValidator* validator : wanAddressValidators) {
        if (enabled) {
            QString empty;
            int position = 0;
            validator->validate(empty, position);   // colours the required fields
        } else {
            validator->resetColor();
        }
    }
}

void ConfigurationWidget::recolorWifiKey()
{
    // Coloured also while WiFi is off: the key is written either way.
    const bool tooShort = !Rules::checkValue(QLatin1String(Keys::wifiKey), wifiKey->text()).isEmpty();
    setBaseColor(wifiKey, tooShort ? KespColors::invalidInput
                                   : wifiPage->palette().color(QPalette::Base));
}
