/*
 * Builds the editor's seven form pages (mobile, Port 1, LAN, WiFi, ZEPA, security, advanced) and
 * keeps each field, status label and validator in a member so the rule, status and binding code
 * can reach it later. Buttons either call a slot or re-emit a request signal that another part
 * acts on. bindFields then pairs each field with a configuration key and a kind of conversion, so
 * it must run after all create functions, or it records null pointers.
 */
#include "editor/ConfigurationWidget.h"

#include "editor/FormParts.h"
#include "editor/StatusLabel.h"
#include "model/ConfigurationKeys.h"
#include "widgets/IPv4AddressValidator.h"
#include "widgets/SignalChartWidget.h"
#include "widgets/WindowLanguage.h"

#include <QComboBox>
#include <QPushButton>
#include <QRegularExpressionValidator>

// The seven pages, their fields, and which key each field shows.

using namespace FormParts;

namespace {

using Rules = ConfigurationRules;

} // namespace

QWidget* ConfigurationWidget::createMobilePage()
{
    // Kept in a member because recolorPinField uses this page's palette as the normal background
    // when the PIN field is not flagged.
    mobilePage = named(new QWidget, "mobilePage");
    QFormLayout* form = createForm(mobilePage);

    // The status labels show "..." until updateStatus fills them from the router's status map.
    mobileStatus = named(new StatusLabel(QStringLiteral("..."), mobilePage), "mobileStatus");
    addRow(form, tr("Status:"), mobileStatus);
    signalStrength = named(new StatusLabel(QStringLiteral("..."), mobilePage), "signalStrength");
    addRow(form, tr("Signalstärke:"), signalStrength);
    // updateStatus adds one signal reading to this chart per status update.
    signalChart = named(new SignalChartWidget(mobilePage), "signalChart");
    addRow(form, tr("Verlauf:"), signalChart);
    auto* alignButton = named(new QPushButton(tr("Antenne ausrichten"), mobilePage), "alignAntennaButton");
    addRow(form, QString(), alignButton);
    connect(alignButton, &QPushButton::clicked, this, &ConfigurationWidget::openAlignmentView);
    form->addItem(gap(20));

    standby = checkBox(mobilePage, "standby", false);
    standby->setToolTip(tr("Im Bereitschaftsmodus stellt das KESP Rovured M keine\n"
                           "Verbindung über das Mobilnetz mit dem Internet her.\n"
                           "Mittels SMS-Kommandos kann die Verbindung inklusive\n"
                           "Secure Remote Access (ZEPA) aktiviert werden."));
    standbyLabel = addFieldRow(form, tr("Bereitschaftsmodus:"), standby);
    minimizeTraffic = checkBox(mobilePage, "minimizeTraffic", false);
    addFieldRow(form, tr("Datenverkehr minimieren :"), minimizeTraffic);
    form->addItem(gap(10));

    pinEnabled = checkBox(mobilePage, "pinEnabled", false);
    addRow(form, tr("SIM mit PIN geschützt:"), pinEnabled);
    // The validator accepts 0 up to maximumPinLength digits and rejects anything else. An empty
    // text stays acceptable so the field can be cleared; a PIN that is too short is flagged by
    // recolorPinField instead.
    pin = centredLineEdit(mobilePage, "pin");
    pin->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(Rules::maximumPinLength)), pin));
    pin->setMaximumWidth(80);
    // Starts disabled because pinEnabled starts unchecked; onPinEnabledToggled enables it.
    pin->setEnabled(false);
    addFieldRow(form, tr("PIN Code:"), pin);
    form->addItem(gap(10));

    // APN auto-configuration starts checked, so the three APN fields below start disabled;
    // onApnAutoToggled enables them once the box is unchecked.
    apnAuto = checkBox(mobilePage, "apnAuto", true);
    addFieldRow(form, tr("APN Auto-Konfiguration:"), apnAuto);
    apn = lineEdit(mobilePage, "apn");
    apnUsername = lineEdit(mobilePage, "apnUsername");
    apnPassword = lineEdit(mobilePage, "apnPassword");
    // The password is readable only while it is being edited and masked otherwise.
    apnPassword->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    for (QLineEdit* field : {apn, apnUsername, apnPassword}) {
        field->setMinimumWidth(200);
        field->setEnabled(false);
    }
    addFieldRow(form, tr("APN Name:"), apn);
    addFieldRow(form, tr("APN Benutzername:"), apnUsername);
    addFieldRow(form, tr("APN Passwort:"), apnPassword);

    form->addItem(pageEdge());
    return mobilePage;
}

QWidget* ConfigurationWidget::createPort1Page()
{
    auto* page = named(new QWidget, "port1Page");
    QFormLayout* form = createForm(page);

    port1Status = named(new StatusLabel(QStringLiteral("..."), page), "port1Status");
    addRow(form, tr("Status:"), port1Status);
    form->addItem(gap(20));

    wanEnabled = checkBox(page, "wanEnabled", true);
    addFieldRow(form, tr("Als WAN Interface benutzen:"), wanEnabled);
    form->addItem(gap(10));
    wanDhcp = checkBox(page, "wanDhcp", true);
    addFieldRow(form, tr("IP Konfiguration per DHCP beziehen:"), wanDhcp);

    // One row per WAN address field, in the slot order that bindFields and updateStatus index: 0
    // address, 1 netmask, 2 gateway, 3 first DNS, 4 second DNS.
    const struct
    {
        const char* objectName;
        const char* label;
        bool allowEmpty;
    } addressRows[] = {
        {"wanAddress", QT_TR_NOOP("IP Adresse:"), false},
        {"wanNetmask", QT_TR_NOOP("Netzwerkmaske:"), false},
        {"wanGateway", QT_TR_NOOP("Gateway:"), true},
        {"wanDns1", QT_TR_NOOP("DNS Server:"), true},
        {"wanDns2", "", true},   // the second DNS server, under the first
    };
    // The loop runs over the size of wanAddressFields, so the table needs one row per slot.
    for (std::size_t i = 0; i < wanAddressFields.size(); ++i) {
        QLineEdit* field = centredLineEdit(page, addressRows[i].objectName);
        // Address and netmask must be filled, while gateway and both DNS servers may stay empty.
        // The validators are kept so that setWanAddressFieldsEnabled can recolour or reset them.
        wanAddressValidators[i] = new IPv4AddressValidator(field, addressRows[i].allowEmpty);
        field->setValidator(wanAddressValidators[i]);
        // Disabled at first because wanDhcp starts checked, and with DHCP the fields only show the
        // lease.
        field->setEnabled(false);
        wanAddressFields[i] = field;
        // QT_TR_NOOP only marks the labels for translation, so tr() translates them here. The
        // empty label gives the second DNS row no caption, which places it under the first.
        addFieldRow(form, *addressRows[i].label ? tr(addressRows[i].label) : QString(), field);
    }

    form->addItem(pageEdge());
    return page;
}

QWidget* ConfigurationWidget::createLanPage()
{
    auto* page = named(new QWidget, "lanPage");
    QFormLayout* form = createForm(page);

    port2Status = named(new StatusLabel(QStringLiteral("..."), page), "port2Status");
    addRow(form, tr("Port 2 Status:"), port2Status);
    form->addItem(gap(20));

    lanAddress = centredLineEdit(page, "lanAddress");
    // The LAN address is required, so an empty field fails validation.
    lanAddress->setValidator(new IPv4AddressValidator(lanAddress, false));
    addFieldRow(form, tr("IP Adresse:"), lanAddress);
    // Shown, not edited: the form offers no way to change the LAN netmask.
    lanNetmask = centredLineEdit(page, "lanNetmask");
    lanNetmask->setReadOnly(true);
    lanNetmask->setValidator(new IPv4AddressValidator(lanNetmask, false));
    // Still bound in bindFields, so the field shows the router's netmask.
    lanNetmask->setEnabled(false);
    addRow(form, tr("Netzwerkmaske:"), lanNetmask);
    form->addItem(gap(10));

    dhcpServerEnabled = checkBox(page, "dhcpServerEnabled", true);
    addFieldRow(form, tr("DHCP Server aktiviert:"), dhcpServerEnabled);
    dhcpStart = spinBox(page, "dhcpStart");
    addFieldRow(form, tr("Erste DHCP Klient-Adresse:"), dhcpStart);
    dhcpLimit = spinBox(page, "dhcpLimit");
    addFieldRow(form, tr("Anzahl Klient-Adressen:"), dhcpLimit);

    form->addItem(pageEdge());
    return page;
}

QWidget* ConfigurationWidget::createWifiPage()
{
    // Kept in a member for the same reason as mobilePage: recolorWifiKey takes its normal
    // background from this page.
    wifiPage = named(new QWidget, "wifiPage");
    QFormLayout* form = createForm(wifiPage);

    wifiEnabled = checkBox(wifiPage, "wifiEnabled", false);
    addFieldRow(form, tr("WiFi aktiviert:"), wifiEnabled);
    form->addItem(gap(10));

    ssid = lineEdit(wifiPage, "ssid");
    ssid->setMinimumWidth(250);
    addFieldRow(form, tr("SSID:"), ssid);
    wifiKey = lineEdit(wifiPage, "wifiKey");
    wifiKey->setMinimumWidth(250);
    wifiKey->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    addFieldRow(form, tr("Passwort:"), wifiKey);

    // The entry index is the channel number; the device's radio offers 1 to 11.
    channel = named(new QComboBox(wifiPage), "channel");
    // Index 0 is the automatic choice, so index n holds channel n; for example, index 6 shows "6".
    channel->addItem(tr("Automatisch"));
    for (int number = 1; number <= Rules::highestChannel; ++number)
        channel->addItem(QString::number(number));
    addFieldRow(form, tr("Kanal:"), channel);

    form->addItem(pageEdge());
    return wifiPage;
}

QWidget* ConfigurationWidget::createZepaPage()
{
    auto* page = named(new QWidget, "zepaPage");
    QFormLayout* form = createForm(page);

    zepaStatus = named(new StatusLabel(QStringLiteral("..."), page), "zepaStatus");
    addRow(form, tr("Status:"), zepaStatus);
    form->addItem(gap(20));
    zepaEnabled = checkBox(page, "zepaEnabled", true);
    addFieldRow(form, tr("Aktiviert:"), zepaEnabled);

    form->addItem(pageEdge());
    return page;
}

QWidget* ConfigurationWidget::createSecurityPage()
{
    auto* page = named(new QWidget, "securityPage");
    QFormLayout* form = createForm(page);

    lanInternetAccess = checkBox(page, "lanInternetAccess", false);
    addFieldRow(form, tr("Internetzugang für LAN Geräte:"), lanInternetAccess);
    form->addItem(gap(10));
    smsCommands = checkBox(page, "smsCommands", false);
    addFieldRow(form, tr("SMS Kommandos:"), smsCommands);

    form->addItem(pageEdge());
    return page;
}

QWidget* ConfigurationWidget::createAdvancedPage()
{
    auto* page = named(new QWidget, "advancedPage");
    QFormLayout* form = createForm(page);

    // Like the other status labels, this shows "..." until it is filled.
    modelLabel = named(new StatusLabel(QStringLiteral("..."), page), "model");
    addRow(form, tr("Model:"), modelLabel);
    serialNumberField = centredLineEdit(page, "serialNumber");
    serialNumberField->setReadOnly(true);
    serialNumberField->setMinimumWidth(220);
    // The serial number is read-only text in a line edit, so it can be selected and copied, and it
    // shows "..." until it is set.
    serialNumberField->setText(QStringLiteral("..."));
    addRow(form, tr("Seriennummer:"), serialNumberField);
    form->addItem(gap(10));

    firmwareLabel = named(new StatusLabel(QStringLiteral("..."), page), "firmwareRevision");
    addRow(form, tr("Installierte Firmware:"), firmwareLabel);
    auto* firmwareButton =
        named(new QPushButton(tr("Datei wählen..."), page), "firmwareUpdateButton");
    addRow(form, tr("Firmware aktuallisieren:"), firmwareButton);
    // Connecting clicked to a signal forwards the click, so whoever listens to
    // firmwareUpdateRequested handles the file choice.
    connect(firmwareButton, &QPushButton::clicked, this,
            &ConfigurationWidget::firmwareUpdateRequested);
    form->addItem(gap(10));

    // The file holds the router's configuration for the next router of a series or
    // for a replacement; loading fills the form, and "Anwenden" writes it as usual.
    auto* saveButton = named(new QPushButton(tr("Konfiguration speichern..."), page),
                             "saveConfigurationButton");
    addRow(form, tr("Konfigurationsdatei:"), saveButton);
    auto* loadButton = named(new QPushButton(tr("Konfiguration laden..."), page),
                             "loadConfigurationButton");
    addRow(form, QString(), loadButton);
    connect(saveButton, &QPushButton::clicked, this,
            &ConfigurationWidget::saveConfigurationRequested);
    connect(loadButton, &QPushButton::clicked, this,
            &ConfigurationWidget::loadConfigurationRequested);
    // Many routers in a row with one profile; this router is the first.
    auto* rolloutButton = named(new QPushButton(tr("Serienkonfiguration..."), page), "rolloutButton");
    addRow(form, QString(), rolloutButton);
    connect(rolloutButton, &QPushButton::clicked, this, &ConfigurationWidget::rolloutRequested);
    // The customer's sticker: serial number, WiFi name and key, the code to join.
    auto* labelsButton = named(new QPushButton(tr("Etiketten..."), page), "labelsButton");
    addRow(form, tr("Übergabe:"), labelsButton);
    connect(labelsButton, &QPushButton::clicked, this, &ConfigurationWidget::labelsRequested);
    // What was done to this router before, and where that is recorded.
    auto* recordRow = named(new QWidget(page), "recordButtons");
    // Zero margins keep the two buttons flush with the fields of the single-widget rows.
    auto* recordLayout = new QHBoxLayout(recordRow);
    recordLayout->setContentsMargins(0, 0, 0, 0);
    auto* historyButton = named(new QPushButton(tr("Verlauf..."), recordRow), "historyButton");
    auto* recordButton = named(new QPushButton(tr("Einstellungen..."), recordRow), "recordSettingsButton");
    recordLayout->addWidget(historyButton);
    recordLayout->addWidget(recordButton);
    addRow(form, tr("Aufzeichnung:"), recordRow);
    connect(historyButton, &QPushButton::clicked, this, &ConfigurationWidget::historyRequested);
    connect(recordButton, &QPushButton::clicked, this, &ConfigurationWidget::recordSettingsRequested);
    form->addItem(gap(10));

    // Each language under its own name: whoever cannot read the window finds theirs.
    auto* languageChoice = named(new QComboBox(page), "languageChoice");
    // Each entry carries its language code as item data, in the order of WindowLanguage::all.
    for (const WindowLanguage::Language language : WindowLanguage::all())
        languageChoice->addItem(WindowLanguage::ownName(language), WindowLanguage::code(language));
    // Preselects the language in use; indexOf gives -1 if it is not in the list, which leaves the
    // box with no selection.
    languageChoice->setCurrentIndex(int(WindowLanguage::all().indexOf(WindowLanguage::inUse())));
    addRow(form, tr("Sprache:"), languageChoice);
    // activated fires only on a user choice, so the preselection above emits nothing. value()
    // returns a default Language for an index outside the list.
    connect(languageChoice, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { emit languageChosen(WindowLanguage::all().value(index)); });

    form->addItem(pageEdge());
    return page;
}

void ConfigurationWidget::bindFields()
{
    namespace Keys = ConfigurationKeys;
    using Kind = ConfigurationBindings::Kind;
    // In page order, each box before the fields it governs.
    bindings.add(Keys::mobileDisabled, Kind::Switch, standby);
    // The kinds decide how each key's value maps onto its widget; standby uses a plain Switch
    // because its key, like the box, means the mobile connection is off.
    bindings.add(Keys::minimizeMobileTraffic, Kind::FirmwareSwitch, minimizeTraffic);
    // The PIN kind uses two widgets: the code field and the box that says whether the SIM needs a
    // PIN.
    bindings.add(Keys::pinCode, Kind::Pin, pin, pinEnabled);
    // NegativeSwitch pairs a box phrased as switched on with a key phrased as disabled.
    bindings.add(Keys::apnDetectionDisabled, Kind::NegativeSwitch, apnAuto);
    bindings.add(Keys::apn, Kind::Text, apn);
    bindings.add(Keys::apnUsername, Kind::Text, apnUsername);
    bindings.add(Keys::apnPassword, Kind::Text, apnPassword);
    bindings.add(Keys::wanDisabled, Kind::NegativeSwitch, wanEnabled);
    // The WAN protocol key is carried by the DHCP box alone.
    bindings.add(Keys::wanProto, Kind::Proto, wanDhcp);
    bindings.add(Keys::wanAddress, Kind::Text, wanAddressFields[0]);
    bindings.add(Keys::wanNetmask, Kind::Text, wanAddressFields[1]);
    bindings.add(Keys::wanGateway, Kind::Text, wanAddressFields[2]);
    // One DNS key feeds both DNS fields, the first and the second server.
    bindings.add(Keys::wanDns, Kind::DnsList, wanAddressFields[3], wanAddressFields[4]);
    bindings.add(Keys::lanAddress, Kind::Text, lanAddress);
    bindings.add(Keys::lanNetmask, Kind::Text, lanNetmask);
    bindings.add(Keys::dhcpServerIgnore, Kind::NegativeSwitch, dhcpServerEnabled);
    bindings.add(Keys::dhcpStart, Kind::Number, dhcpStart);
    bindings.add(Keys::dhcpLimit, Kind::Number, dhcpLimit);
    bindings.add(Keys::wifiDisabled, Kind::NegativeSwitch, wifiEnabled);
    bindings.add(Keys::wifiSsid, Kind::Text, ssid);
    bindings.add(Keys::wifiKey, Kind::Text, wifiKey);
    bindings.add(Keys::wifiChannel, Kind::Channel, channel);
    bindings.add(Keys::zepaDisabled, Kind::NegativeSwitch, zepaEnabled);
    // LAN internet access is stored as a forwarding destination key, not as an on/off key.
    bindings.add(Keys::lanForwardingDest, Kind::Forwarding, lanInternetAccess);
    bindings.add(Keys::smsCommandsDisabled, Kind::NegativeSwitch, smsCommands);
}
