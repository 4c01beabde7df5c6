#pragma once

#include "model/ConfigurationMap.h"

#include <QCoreApplication>
#include <QMap>
#include <QString>

#include <optional>

#include <vector>

class QWidget;

// Which field of the editor shows which configuration key, and how its value is written
// there: the one table that loading, collecting and "which field shows this key" walk.
//
// Loading runs in the table's order: setting a box runs its rule, which may empty or
// disable the fields after it, so each box stands before the fields it governs. A field
// the user cannot edit right now (disabled) stands for the stored value when collected.
class ConfigurationBindings
{
    Q_DECLARE_TR_FUNCTIONS(ConfigurationBindings)

public:
    enum class Kind {
        Switch,          // a check box: checked is "1"
        FirmwareSwitch,  // the same, offered by newer firmware only: loaded and collected while enabled
        NegativeSwitch,  // a check box on a ".disabled" key: checked is "0"
        Text,            // a line edit, the value as it stands
        Pin,             // a line edit governed by its switch (second): the PIN, or empty while off
        Proto,           // a check box: checked is DHCP, unchecked a static setup
        DnsList,         // two line edits: the first and the second server
        Number,          // a spin box
        Channel,         // a combo box whose index is the channel, 0 automatic
        Forwarding,      // a check box: checked forwards the LAN to the WAN
    };

    struct Binding
    {
        const char* key;
        Kind kind;
        QWidget* field;
        // Pin: the switch that governs it; DnsList: the second server's field.
        QWidget* second = nullptr;
    };

    void add(const char* key, Kind kind, QWidget* field, QWidget* second = nullptr);
    const std::vector<Binding>& all() const { return bindings_; }

    // Sets every field from the configuration; a missing key reads as its default.
    void load(const ConfigurationMap& configuration) const;
    // What the fields show, each key the form can write; a disabled field, and a value
    // the field cannot show, give back what the form shows for the stored value
    // (ConfigurationRules::formValue).
    ConfigurationMap collect(const ConfigurationMap& stored) const;
    // The field that shows the key; for the DNS list the one of its two that is wrong.
    // nullptr for a key no field shows.
    QWidget* fieldOf(const QString& key) const;
    // The fields whose keys the changes touch (of the DNS list the ones that differ), each
    // with what it showed for the stored value: "ein", "aus", a number, a text. A null
    // text for a secret, which is never shown.
    QMap<QWidget*, std::optional<QString>> changedFields(const ConfigurationMap& changes, const ConfigurationMap& stored) const;

private:
    std::vector<Binding> bindings_;
};
