#pragma once

#include "editor/ConfigurationBindings.h"
#include "editor/FieldNotes.h"
#include "model/ConfigurationMap.h"
#include "model/RuleBreak.h"
#include "model/WritePlan.h"
#include "widgets/WindowLanguage.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

class IPv4AddressValidator;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMessageBox;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class AlignmentView;
class SignalChartWidget;

// The configuration editor: the device's settings on seven pages (Mobile, Port 1, LAN,
// WiFi, ZEPA, Sicherheit, Erweitert), the rules between their fields, and the live
// status in words.
//
// The editor keeps no copy of the configuration and does not decide whether anything
// changed. It says mightHaveChanges() whenever a field may have changed; its owner
// collects the fields, compares them with the map it loaded and answers through
// setHasChanges(), which enables "Anwenden" and "Änderungen verwerfen". Collecting
// prepares the write the form asks for (writePlan()), which also says why the form
// may not be written.
class ConfigurationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ConfigurationWidget(QWidget* parent = nullptr);

    // Shows the device's identity and decides by its firmware whether the
    // traffic-minimising option can be used. Call it before loadConfiguration(), once
    // for each connection: the signal chart starts empty.
    void setDeviceInfo(const QString& model, const QString& serialNumber,
                       const QString& firmwareRevision);
    // Fills every field from the map (missing keys take their defaults) and disables
    // both change buttons.
    void loadConfiguration(const ConfigurationMap& configuration);
    // The map the fields stand for: what the user edited with its new value and the keys
    // that follow from those edits; every other key as loadedConfiguration (the map last
    // loaded) holds it, or absent when it holds none, so comparing the two finds the
    // user's changes only. configIsValid tells whether the fields may be written to the
    // device. Changes no field.
    ConfigurationMap collectConfiguration(const ConfigurationMap& loadedConfiguration,
                                          bool& configIsValid) const;
    // The write the form asked for when it was last collected: its pairs, or the first
    // rule it breaks.
    const WritePlan& writePlan() const { return plan; }
    // The field that shows the key, as the user reads it: "„IP Adresse“ auf der Seite
    // „LAN“"; the key itself for one no field shows.
    QString fieldName(const QString& key) const;
    // Shows one status answer and adds its signal reading to the chart. Warns once when
    // the modem starts reporting a wrong PIN and then clears the PIN from the form.
    void updateStatus(const ConfigurationMap& status);

    // How the last action went, in the line at the bottom; it stays until the next one.
    void showOutcome(const QString& text);
    QString outcome() const;
    // The fields the user changed and has not applied, when the form was last judged, and
    // the pages they are on.
    int changedFieldCount() const { return notes->changedCount(); }
    QStringList changedPages() const { return notes->changedPages(); }

signals:
    void firmwareUpdateRequested();
    void saveConfigurationRequested();
    void loadConfigurationRequested();
    void rolloutRequested();
    void labelsRequested();
    void historyRequested();
    void recordSettingsRequested();
    // A language chosen on "Erweitert" (the one in use included).
    void languageChosen(WindowLanguage::Language language);
    // The antenna alignment view opened or closed: the window reads the status faster
    // while it is open.
    void alignmentViewShown(bool open);
    void resetButtonPressed();
    void cancelButtonPressed();
    void applyButtonPressed();
    void mightHaveChanges();

public slots:
    void setHasChanges(bool hasChanges, bool configIsValid);
    void openAlignmentView();

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void setHasNoChanges();

private:
    // The pages (ConfigurationWidgetPages.cpp).
    QWidget* createMobilePage();
    QWidget* createPort1Page();
    QWidget* createLanPage();
    QWidget* createWifiPage();
    QWidget* createZepaPage();
    QWidget* createSecurityPage();
    QWidget* createAdvancedPage();
    void bindFields();

    // The rules between the fields (ConfigurationWidgetRules.cpp).
    void connectFieldRules();
    void onStandbyToggled(bool checked);
    void onPinEnabledToggled(bool checked);
    void recolorPinField();
    void onApnAutoToggled(bool checked);
    void onWanEnabledToggled(bool checked);
    void onWanDhcpToggled(bool checked);
    void setWanAddressFieldsEnabled(bool enabled);
    void recolorWifiKey();

    void showPinWarning();
    void onPinWarningClosed();
    // The field's row label and its page's name.
    QString labelOf(const QWidget* field) const;
    QString pageOf(const QWidget* field) const;
    QString invalidFieldText(const RuleBreak& broken) const;
    // The first field of the first page the user can type into or switch.
    void focusFirstField();

    QListWidget* pageSelector = nullptr;
    QStackedWidget* pageStack = nullptr;
    QWidget* mobilePage = nullptr;
    QWidget* wifiPage = nullptr;
    ConfigurationBindings bindings;

    QLabel* mobileStatus = nullptr;
    QLabel* signalStrength = nullptr;
    SignalChartWidget* signalChart = nullptr;
    AlignmentView* alignmentView = nullptr;
    QLabel* standbyLabel = nullptr;
    QCheckBox* standby = nullptr;
    QCheckBox* minimizeTraffic = nullptr;
    QCheckBox* pinEnabled = nullptr;
    QLineEdit* pin = nullptr;
    QCheckBox* apnAuto = nullptr;
    QLineEdit* apn = nullptr;
    QLineEdit* apnUsername = nullptr;
    QLineEdit* apnPassword = nullptr;

    QLabel* port1Status = nullptr;
    QCheckBox* wanEnabled = nullptr;
    QCheckBox* wanDhcp = nullptr;
    // In page order: address, netmask, gateway, first and second DNS server.
    std::array<QLineEdit*, 5> wanAddressFields{};
    std::array<IPv4AddressValidator*, 5> wanAddressValidators{};

    QLabel* port2Status = nullptr;
    QLineEdit* lanAddress = nullptr;
    QLineEdit* lanNetmask = nullptr;
    QCheckBox* dhcpServerEnabled = nullptr;
    QSpinBox* dhcpStart = nullptr;
    QSpinBox* dhcpLimit = nullptr;

    QCheckBox* wifiEnabled = nullptr;
    QLineEdit* ssid = nullptr;
    QLineEdit* wifiKey = nullptr;
    QComboBox* channel = nullptr;

    QLabel* zepaStatus = nullptr;
    QCheckBox* zepaEnabled = nullptr;

    QCheckBox* lanInternetAccess = nullptr;
    QCheckBox* smsCommands = nullptr;

    QLabel* modelLabel = nullptr;
    QLineEdit* serialNumberField = nullptr;
    QLabel* firmwareLabel = nullptr;
    // The connected router's firmware, for the rules that depend on it.
    QString firmwareRevision;
    // The write the form asked for when last collected, the first rule it broke (what the
    // Apply tooltip names), the user's changes and what they were judged against.
    mutable WritePlan plan;
    mutable RuleBreak lastRuleBreak;
    mutable ConfigurationMap userChanges;
    mutable ConfigurationMap judgedAgainst;
    std::unique_ptr<FieldNotes> notes;
    QLabel* outcomeLine = nullptr;

    QPushButton* applyButton = nullptr;
    QPushButton* resetButton = nullptr;

    QPointer<QMessageBox> pinWarning;
    // The state of the previous status answer; starts below every real state so that
    // the first answer counts as a change.
    std::int32_t lastModemState = std::numeric_limits<std::int32_t>::min();
};
