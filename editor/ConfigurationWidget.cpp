#include "editor/ConfigurationWidget.h"

#include "editor/ConfigurationPageSelectionItem_.h"
#include "editor/ConfigurationWidget_p.h"
#include "editor/StatusLabel_.h"
#include "widgets/IPv4AddressValidator.h"
#include "widgets/KespColors.h"
#include "widgets/PlainTextValidator.h"
#include "model/ConfigurationKeys.h"
#include "model/ConfigurationRules.h"
#include "model/IPv4Address.h"
#include "widgets/AlignmentView.h"
#include "widgets/SignalChartWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcEditor, "kesp.editor", QtInfoMsg)

namespace {

using Rules = ConfigurationRules;
namespace Keys = ConfigurationKeys;

constexpr int standbyToolTipMilliseconds = 8000;

// A spacer above and below every form; both expand, so the form sits in the middle.
QSpacerItem* pageEdge()
{
    return new QSpacerItem(100, 300, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// A fixed gap between two groups of rows.
QSpacerItem* gap(int height)
{
    return new QSpacerItem(100, height, QSizePolicy::Minimum, QSizePolicy::Minimum);
}

QFormLayout* createForm(QWidget* page)
{
    page->setFocusPolicy(Qt::ClickFocus);
    auto* form = new QFormLayout(page);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignCenter);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addItem(pageEdge());
    return form;
}

// Adds a labelled row; the label is named after its field so that tests and
// automation find both.
QLabel* addRow(QFormLayout* form, const QString& text, QWidget* field)
{
    auto* label = new QLabel(text, field->parentWidget());
    label->setObjectName(field->objectName() + QLatin1String("Label"));
    form->addRow(label, field);
    return label;
}

template<typename Widget>
Widget* named(Widget* widget, const char* objectName)
{
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}

QCheckBox* checkBox(QWidget* page, const char* objectName, bool checked)
{
    auto* box = named(new QCheckBox(page), objectName);
    box->setChecked(checked);
    return box;
}

QLineEdit* lineEdit(QWidget* page, const char* objectName)
{
    return named(new QLineEdit(page), objectName);
}

QLineEdit* centredLineEdit(QWidget* page, const char* objectName)
{
    auto* field = lineEdit(page, objectName);
    field->setAlignment(Qt::AlignCenter);
    return field;
}

QSpinBox* spinBox(QWidget* page, const char* objectName)
{
    auto* box = named(new QSpinBox(page), objectName);
    box->setRange(0, Rules::highestDhcpNumber);
    return box;
}

void setBaseColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Base, color);   // all colour groups
    widget->setPalette(palette);
}

} // namespace

ConfigurationWidget::ConfigurationWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("configurationWidget"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The selector sits on the dark band of the background picture, right of the logo.
    auto* selectorRow = new QHBoxLayout;
    selectorRow->setContentsMargins(0, 0, 0, 0);
    selectorRow->setSpacing(0);
    selectorRow->addSpacing(176);
    pageSelector = named(new QListWidget(this), "pageSelector");
    selectorRow->addWidget(pageSelector);
    selectorRow->addStretch(1);
    outer->addLayout(selectorRow);

    QPalette selectorPalette = pageSelector->palette();
    selectorPalette.setColor(QPalette::Base, Qt::transparent);
    selectorPalette.setColor(QPalette::Text, QColor(255, 255, 255));
    selectorPalette.setColor(QPalette::Highlight, Qt::transparent);
    selectorPalette.setColor(QPalette::Inactive, QPalette::HighlightedText, KespColors::accent);
    pageSelector->setPalette(selectorPalette);
    pageSelector->setStyleSheet(QStringLiteral(
        "QListView::item { border: none; background: none; }"
        "QListView::item:selected { border: none; background: none; }"
        "QListView::item:hover { border: none; background: none; }"));
    QFont selectorFont = pageSelector->font();
    selectorFont.setPointSize(10);
    pageSelector->setFont(selectorFont);
    pageSelector->setFrameStyle(0);
    pageSelector->setFocusPolicy(Qt::NoFocus);
    pageSelector->setAutoFillBackground(false);
    pageSelector->setBackgroundRole(QPalette::NoRole);
    pageSelector->setViewMode(QListView::IconMode);
    pageSelector->setFlow(QListView::LeftToRight);
    pageSelector->setGridSize(QSize(64, 64));
    pageSelector->setIconSize(QSize(32, 32));
    pageSelector->setFixedSize(500, 64);
    pageSelector->setDragEnabled(false);
    // Icon mode would otherwise let the user shove the icons around.
    pageSelector->setMovement(QListView::Static);
    pageSelector->setSelectionMode(QAbstractItemView::SingleSelection);
    pageSelector->setSelectionRectVisible(false);

    const struct
    {
        const char* text;
        const char* iconBase;
    } pages[] = {
        {QT_TR_NOOP("Mobile"), ":Icons/Mobile"},
        {QT_TR_NOOP("Port 1"), ":Icons/Port1"},
        {QT_TR_NOOP("LAN"), ":Icons/LAN"},
        {QT_TR_NOOP("WiFi"), ":Icons/WiFi"},
        {QT_TR_NOOP("ZEPA"), ":Icons/ZEPA"},
        {QT_TR_NOOP("Sicherheit"), ":Icons/Security"},
        {QT_TR_NOOP("Erweitert"), ":Icons/Firmware"},
    };
    for (const auto& page : pages) {
        const QString base = QLatin1String(page.iconBase);
        QIcon icon;
        icon.addFile(base + QLatin1String(".png"), QSize(), QIcon::Normal, QIcon::Off);
        icon.addFile(base + QLatin1String("-Selected.png"), QSize(), QIcon::Selected, QIcon::Off);
        auto* item = new ConfigurationPageSelectionItem_(icon, tr(page.text));
        item->setTextAlignment(Qt::AlignCenter);
        pageSelector->addItem(item);
    }
    // The 64-pixel grid was laid out for a narrow system font. Where the default font
    // runs wider, "Sicherheit" and "Erweitert" would be elided; narrowing the same font
    // at the same size keeps every page name whole. The item draws its text with a
    // small margin on either side.
    const int textWidth = pageSelector->gridSize().width() - 10;
    int widestName = 0;
    for (int row = 0; row < pageSelector->count(); ++row)
        widestName = qMax(widestName, QFontMetrics(selectorFont)
                                          .horizontalAdvance(pageSelector->item(row)->text()));
    if (widestName > textWidth) {
        selectorFont.setStretch(100 * textWidth / widestName);
        pageSelector->setFont(selectorFont);
    }

    auto* container = named(new QWidget(this), "pageContainer");
    auto* containerLayout = new QVBoxLayout(container);
    pageStack = named(new QStackedWidget(container), "pageStack");
    containerLayout->addWidget(pageStack);
    pageStack->addWidget(createMobilePage());
    pageStack->addWidget(createPort1Page());
    pageStack->addWidget(createLanPage());
    pageStack->addWidget(createWifiPage());
    pageStack->addWidget(createZepaPage());
    pageStack->addWidget(createSecurityPage());
    pageStack->addWidget(createAdvancedPage());

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    auto* buttons = named(new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Reset
                                                   | QDialogButtonBox::Cancel,
                                               container),
                          "buttonBox");
    applyButton = named(buttons->button(QDialogButtonBox::Apply), "applyButton");
    resetButton = named(buttons->button(QDialogButtonBox::Reset), "resetButton");
    QPushButton* cancelButton = named(buttons->button(QDialogButtonBox::Cancel), "cancelButton");
    applyButton->setText(tr("Anwenden"));
    resetButton->setText(tr("Änderungen verwerfen"));
    cancelButton->setText(tr("Abbrechen"));
    // 380 pixels hold the three German texts in a narrow system font; with a wider one
    // the box grows rather than cutting "Änderungen verwerfen" off.
    buttons->setFixedWidth(qMax(380, buttons->sizeHint().width()));
    buttonRow->addWidget(buttons);
    buttonRow->addStretch(1);
    containerLayout->addLayout(buttonRow);
    outer->addWidget(container);

    // The buttons answer at mouse-down: the owner acts before the release, and moving
    // off the button before releasing does not take the press back.
    connect(applyButton, &QPushButton::pressed, this, &ConfigurationWidget::applyButtonPressed);
    connect(resetButton, &QPushButton::pressed, this, &ConfigurationWidget::resetButtonPressed);
    connect(cancelButton, &QPushButton::pressed, this, &ConfigurationWidget::cancelButtonPressed);
    connect(pageSelector, &QListWidget::currentRowChanged, pageStack,
            &QStackedWidget::setCurrentIndex);
    pageSelector->setCurrentRow(0);

    // Free text travels as one line of key=value text; no field takes a line break.
    for (QLineEdit* field : {apn, apnUsername, apnPassword, ssid, wifiKey})
        field->setValidator(new PlainTextValidator(field));

    // Laid over the whole editor when opened, outside its layout.
    alignmentView = new AlignmentView(this);
    connect(alignmentView, &AlignmentView::closed, this, [this] { emit alignmentViewShown(false); });

    // Connected last, so that building the pages with their initial states says nothing.
    connectFieldRules();
}

void ConfigurationWidget::openAlignmentView()
{
    if (!alignmentView->isHidden())
        return;
    alignmentView->open();
    emit alignmentViewShown(true);
}

void ConfigurationWidget::hideEvent(QHideEvent* event)
{
    // The editor goes when the connection ends; the view is not left open for the next.
    alignmentView->dismiss();
    QWidget::hideEvent(event);
}

void ConfigurationWidget::resizeEvent(QResizeEvent* event)
{
    alignmentView->setGeometry(rect());
    QWidget::resizeEvent(event);
}

QWidget* ConfigurationWidget::createMobilePage()
{
    mobilePage = named(new QWidget, "mobilePage");
    QFormLayout* form = createForm(mobilePage);

    mobileStatus = named(new StatusLabel_(QStringLiteral("..."), mobilePage), "mobileStatus");
    addRow(form, tr("Status:"), mobileStatus);
    signalStrength = named(new StatusLabel_(QStringLiteral("..."), mobilePage), "signalStrength");
    addRow(form, tr("Signalstärke:"), signalStrength);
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
    standbyLabel = addRow(form, tr("Bereitschaftsmodus:"), standby);
    minimizeTraffic = checkBox(mobilePage, "minimizeTraffic", false);
    addRow(form, tr("Datenverkehr minimieren :"), minimizeTraffic);
    form->addItem(gap(10));

    pinEnabled = checkBox(mobilePage, "pinEnabled", false);
    addRow(form, tr("SIM mit PIN geschützt:"), pinEnabled);
    pin = centredLineEdit(mobilePage, "pin");
    pin->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(Rules::maximumPinLength)), pin));
    pin->setMaximumWidth(80);
    pin->setEnabled(false);
    addRow(form, tr("PIN Code:"), pin);
    form->addItem(gap(10));

    apnAuto = checkBox(mobilePage, "apnAuto", true);
    addRow(form, tr("APN Auto-Konfiguration:"), apnAuto);
    apn = lineEdit(mobilePage, "apn");
    apnUsername = lineEdit(mobilePage, "apnUsername");
    apnPassword = lineEdit(mobilePage, "apnPassword");
    apnPassword->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    for (QLineEdit* field : {apn, apnUsername, apnPassword}) {
        field->setMinimumWidth(200);
        field->setEnabled(false);
    }
    addRow(form, tr("APN Name:"), apn);
    addRow(form, tr("APN Benutzername:"), apnUsername);
    addRow(form, tr("APN Passwort:"), apnPassword);

    form->addItem(pageEdge());
    return mobilePage;
}

QWidget* ConfigurationWidget::createPort1Page()
{
    auto* page = named(new QWidget, "port1Page");
    QFormLayout* form = createForm(page);

    port1Status = named(new StatusLabel_(QStringLiteral("..."), page), "port1Status");
    addRow(form, tr("Status:"), port1Status);
    form->addItem(gap(20));

    wanEnabled = checkBox(page, "wanEnabled", true);
    addRow(form, tr("Als WAN Interface benutzen:"), wanEnabled);
    form->addItem(gap(10));
    wanDhcp = checkBox(page, "wanDhcp", true);
    addRow(form, tr("IP Konfiguration per DHCP beziehen:"), wanDhcp);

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
    for (std::size_t i = 0; i < wanAddressFields.size(); ++i) {
        QLineEdit* field = centredLineEdit(page, addressRows[i].objectName);
        wanAddressValidators[i] = new IPv4AddressValidator(field, addressRows[i].allowEmpty);
        field->setValidator(wanAddressValidators[i]);
        field->setEnabled(false);
        wanAddressFields[i] = field;
        addRow(form, *addressRows[i].label ? tr(addressRows[i].label) : QString(), field);
    }

    form->addItem(pageEdge());
    return page;
}

QWidget* ConfigurationWidget::createLanPage()
{
    auto* page = named(new QWidget, "lanPage");
    QFormLayout* form = createForm(page);

    port2Status = named(new StatusLabel_(QStringLiteral("..."), page), "port2Status");
    addRow(form, tr("Port 2 Status:"), port2Status);
    form->addItem(gap(20));

    lanAddress = centredLineEdit(page, "lanAddress");
    lanAddress->setValidator(new IPv4AddressValidator(lanAddress, false));
    addRow(form, tr("IP Adresse:"), lanAddress);
    // Shown, not edited: the form offers no way to change the LAN netmask.
    lanNetmask = centredLineEdit(page, "lanNetmask");
    lanNetmask->setReadOnly(true);
    lanNetmask->setValidator(new IPv4AddressValidator(lanNetmask, false));
    lanNetmask->setEnabled(false);
    addRow(form, tr("Netzwerkmaske:"), lanNetmask);
    form->addItem(gap(10));

    dhcpServerEnabled = checkBox(page, "dhcpServerEnabled", true);
    addRow(form, tr("DHCP Server aktiviert:"), dhcpServerEnabled);
    dhcpStart = spinBox(page, "dhcpStart");
    addRow(form, tr("Erste DHCP Klient-Adresse:"), dhcpStart);
    dhcpLimit = spinBox(page, "dhcpLimit");
    addRow(form, tr("Anzahl Klient-Adressen:"), dhcpLimit);

    form->addItem(pageEdge());
    return page;
}

QWidget* ConfigurationWidget::createWifiPage()
{
    wifiPage = named(new QWidget, "wifiPage");
    QFormLayout* form = createForm(wifiPage);

    wifiEnabled = checkBox(wifiPage, "wifiEnabled", false);
    addRow(form, tr("WiFi aktiviert:"), wifiEnabled);
    form->addItem(gap(10));

    ssid = lineEdit(wifiPage, "ssid");
    ssid->setMinimumWidth(250);
    addRow(form, tr("SSID:"), ssid);
    wifiKey = lineEdit(wifiPage, "wifiKey");
    wifiKey->setMinimumWidth(250);
    wifiKey->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    addRow(form, tr("Passwort:"), wifiKey);

    // The entry index is the channel number; the device's radio offers 1 to 11.
    channel = named(new QComboBox(wifiPage), "channel");
    channel->addItem(tr("Automatisch"));
    for (int number = 1; number <= Rules::highestChannel; ++number)
        channel->addItem(QString::number(number));
    addRow(form, tr("Kanal:"), channel);

    form->addItem(pageEdge());
    return wifiPage;
}

QWidget* ConfigurationWidget::createZepaPage()
{
    auto* page = named(new QWidget, "zepaPage");
    QFormLayout* form = createForm(page);

    zepaStatus = named(new StatusLabel_(QStringLiteral("..."), page), "zepaStatus");
    addRow(form, tr("Status:"), zepaStatus);
    form->addItem(gap(20));
    zepaEnabled = checkBox(page, "zepaEnabled", true);
    addRow(form, tr("Aktiviert:"), zepaEnabled);

    form->addItem(pageEdge());
    return page;
}

QWidget* ConfigurationWidget::createSecurityPage()
{
    auto* page = named(new QWidget, "securityPage");
    QFormLayout* form = createForm(page);

    lanInternetAccess = checkBox(page, "lanInternetAccess", false);
    addRow(form, tr("Internetzugang für LAN Geräte:"), lanInternetAccess);
    form->addItem(gap(10));
    smsCommands = checkBox(page, "smsCommands", false);
    addRow(form, tr("SMS Kommandos:"), smsCommands);

    form->addItem(pageEdge());
    return page;
}

QWidget* ConfigurationWidget::createAdvancedPage()
{
    auto* page = named(new QWidget, "advancedPage");
    QFormLayout* form = createForm(page);

    modelLabel = named(new StatusLabel_(QStringLiteral("..."), page), "model");
    addRow(form, tr("Model:"), modelLabel);
    serialNumberField = centredLineEdit(page, "serialNumber");
    serialNumberField->setReadOnly(true);
    serialNumberField->setMinimumWidth(220);
    serialNumberField->setText(QStringLiteral("..."));
    addRow(form, tr("Seriennummer:"), serialNumberField);
    form->addItem(gap(10));

    firmwareLabel = named(new StatusLabel_(QStringLiteral("..."), page), "firmwareRevision");
    addRow(form, tr("Installierte Firmware:"), firmwareLabel);
    auto* firmwareButton =
        named(new QPushButton(tr("Datei wählen..."), page), "firmwareUpdateButton");
    addRow(form, tr("Firmware aktuallisieren:"), firmwareButton);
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

    form->addItem(pageEdge());
    return page;
}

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

QWidget* ConfigurationWidget::fieldOf(const QString& key) const
{
    const auto is = [&key](const char* name) { return key == QLatin1String(name); };
    if (is(Keys::pinCode))
        return pin;
    if (is(Keys::apn))
        return apn;
    if (is(Keys::apnUsername))
        return apnUsername;
    if (is(Keys::apnPassword))
        return apnPassword;
    if (is(Keys::wanAddress))
        return wanAddressFields[0];
    if (is(Keys::wanNetmask))
        return wanAddressFields[1];
    if (is(Keys::wanGateway))
        return wanAddressFields[2];
    if (is(Keys::wanDns)) {
        // The list is wrong for one of its two fields.
        QLineEdit* second = wanAddressFields[4];
        return IPv4Address::check(second->text(), true) != IPv4Address::State::Complete ? second : wanAddressFields[3];
    }
    if (is(Keys::lanAddress))
        return lanAddress;
    if (is(Keys::lanNetmask))
        return lanNetmask;
    if (is(Keys::dhcpStart))
        return dhcpStart;
    if (is(Keys::dhcpLimit))
        return dhcpLimit;
    if (is(Keys::wifiSsid))
        return ssid;
    if (is(Keys::wifiKey))
        return wifiKey;
    return nullptr;
}

QString ConfigurationWidget::invalidFieldText(const RuleBreak& broken) const
{
    QWidget* field = fieldOf(broken.key());
    if (!field)
        return tr("Anwenden ist nicht möglich.\n%1").arg(broken.sentence());
    // The field's row label names it; the second DNS field has none of its own.
    QString name;
    if (const auto* label = findChild<QLabel*>(field->objectName() + QLatin1String("Label")))
        name = label->text();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    if (name.trimmed().isEmpty())
        name = tr("DNS Server (zweiter)");
    QString page;
    for (int row = 0; row < pageStack->count(); ++row) {
        if (pageStack->widget(row)->isAncestorOf(field))
            page = pageSelector->item(row)->text();
    }
    return tr("Anwenden ist nicht möglich: „%1“ auf der Seite „%2“ ist ungültig.\n%3")
        .arg(name.trimmed(), page, broken.sentence());
}

void ConfigurationWidget::setHasChanges(bool hasChanges, bool configIsValid)
{
    applyButton->setEnabled(hasChanges && configIsValid);
    resetButton->setEnabled(hasChanges);
    // A grey button alone does not say why; the first rule broken does, and its field
    // is marked as an address field marks an invalid entry.
    const bool broken = !configIsValid && !lastRuleBreak.isEmpty();
    applyButton->setToolTip(broken ? invalidFieldText(lastRuleBreak) : QString());
    markField(broken ? fieldOf(lastRuleBreak.key()) : nullptr);
}

void ConfigurationWidget::markField(QWidget* field)
{
    if (markedField && markedField != field)
        setBaseColor(markedField, markedField->parentWidget()->palette().color(QPalette::Base));
    markedField = field;
    // Again each time: an address field's validator colours it by its text alone,
    // which may be complete and still break a rule.
    if (field)
        setBaseColor(field, KespColors::invalidInput);
}

void ConfigurationWidget::setHasNoChanges_()
{
    markField(nullptr);
    applyButton->setEnabled(false);
    resetButton->setEnabled(false);
    applyButton->setToolTip(QString());
}

