/*
 * Loads, collects and compares configuration values through a table that add() fills. Each method
 * walks the table in insertion order and switches on Kind to cast the field, and for Pin and
 * DnsList the second widget, to its widget type. load writes values into widgets, collect reads
 * them back into a ConfigurationMap and falls back to Rules::formValue where a field cannot speak
 * for the key, and fieldOf and changedFields lead from keys back to widgets. The casts are static,
 * so each widget must be of the type its Kind expects.
 */
#include "editor/ConfigurationBindings.h"

#include "model/ConfigurationRules.h"
#include "model/ConfigurationValues.h"
#include "model/IPv4Address.h"
#include "model/OutsideText.h"
#include "widgets/PlainTextValidator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {

using Rules = ConfigurationRules;
using Kind = ConfigurationBindings::Kind;
using namespace ConfigurationValues;

// Unsigned decimal; anything else, empty included, counts as 0.
uint unsignedNumber(const QString& text)
{
    bool ok = false;
    // Base 10 only: "12" gives 12, while "auto", "-5", "0x10" and "" all fail the conversion and
    // give 0.
    const uint number = text.toUInt(&ok, 10);
    return ok ? number : 0;
}

// Long texts (an APN, an SSID) show their beginning, not their end, after a load.
void setLoadedText(QWidget* field, const QString& text)
{
    auto* edit = static_cast<QLineEdit*>(field);
    // A PlainTextValidator found among the edit's children is told of the text before setText
    // changes the edit.
    if (auto* validator = edit->findChild<PlainTextValidator*>())
        validator->textLoaded(text);
    edit->setText(text);
    edit->setCursorPosition(0);
}

QCheckBox* box(QWidget* field)
{
    return static_cast<QCheckBox*>(field);
}

QString text(QWidget* field)
{
    return static_cast<QLineEdit*>(field)->text();
}

} // namespace

void ConfigurationBindings::add(const char* key, Kind kind, QWidget* field, QWidget* second)
{
    // The key pointer is stored, not copied, and read on every later walk, so it must stay valid
    // as long as the table does, as a string literal does.
    bindings_.push_back({key, kind, field, second});
}

void ConfigurationBindings::load(const ConfigurationMap& configuration) const
{
    for (const Binding& binding : bindings_) {
        const QString value = Rules::effectiveValue(configuration, QLatin1String(binding.key));
        switch (binding.kind) {
        case Kind::FirmwareSwitch:
            // Older firmware does not know the key; the box is left alone there.
            if (binding.field->isEnabled())
                box(binding.field)->setChecked(value == on);
            break;
        case Kind::Switch:
            box(binding.field)->setChecked(value == on);
            break;
        case Kind::NegativeSwitch:
            box(binding.field)->setChecked(value == off);
            break;
        case Kind::Forwarding:
            box(binding.field)->setChecked(value == forwardToWan);
            break;
        case Kind::Proto:
            box(binding.field)->setChecked(value == dhcp);
            break;
        case Kind::Text:
            setLoadedText(binding.field, value);
            break;
        case Kind::Pin: {
            // The PIN's switch shows checked exactly when a PIN is stored.
            box(binding.second)->setChecked(!value.isEmpty());
            auto* pin = static_cast<QLineEdit*>(binding.field);
            pin->setText(value);
            // The loaded PIN stays masked until the user edits it.
            pin->setEchoMode(QLineEdit::PasswordEchoOnEdit);
            break;
        }
        case Kind::DnsList: {
            // QStringList::value gives an empty string past the end, so a list of one server
            // empties the second field, and an empty value empties both.
            const QStringList servers = dnsServers(value);
            setLoadedText(binding.field, servers.value(0));
            setLoadedText(binding.second, servers.value(1));
            break;
        }
        case Kind::Number: {
            auto* spinBox = static_cast<QSpinBox*>(binding.field);
            // Clamped to the box's maximum: "70000" with a maximum of 9999 sets 9999, and a value
            // that fails to parse sets 0.
            spinBox->setValue(int(qMin(unsignedNumber(value), uint(spinBox->maximum()))));
            break;
        }
        case Kind::Channel: {
            // "auto" and other words read as 0, automatic. A channel above the ones
            // offered selects nothing; collecting then hands the stored value back.
            auto* combo = static_cast<QComboBox*>(binding.field);
            const uint channel = unsignedNumber(value);
            // With 14 entries, "6" selects index 6, "auto" selects 0, and "20" gives -1, no
            // selection.
            combo->setCurrentIndex(channel < uint(combo->count()) ? int(channel) : -1);
            break;
        }
        }
    }
}

ConfigurationMap ConfigurationBindings::collect(const ConfigurationMap& stored) const
{
    ConfigurationMap values;
    for (const Binding& binding : bindings_) {
        const QString key = QLatin1String(binding.key);
        // A disabled FirmwareSwitch leaves its key out of the result altogether, while other
        // disabled fields hand back the stored value.
        if (binding.kind == Kind::FirmwareSwitch && !binding.field->isEnabled())
            continue;
        // A field the user cannot edit now is not the user's word on the key: it is
        // empty, shows a lease, or is greyed by another field's rule.
        if (!binding.field->isEnabled() && binding.kind != Kind::Pin) {
            // A Pin is collected even while disabled, since its switch decides it.
            values.insert(key, Rules::formValue(key, stored));
            continue;
        }
        switch (binding.kind) {
        case Kind::Switch:
        case Kind::FirmwareSwitch:
            values.insert(key, switchValue(box(binding.field)->isChecked()));
            break;
        case Kind::NegativeSwitch:
            values.insert(key, negativeSwitchValue(box(binding.field)->isChecked()));
            break;
        case Kind::Forwarding:
            values.insert(key, box(binding.field)->isChecked() ? QString(forwardToWan) : QString(forwardNowhere));
            break;
        case Kind::Proto:
            values.insert(key, box(binding.field)->isChecked() ? QString(dhcp) : QString(staticProto));
            break;
        case Kind::Text:
            values.insert(key, text(binding.field));
            break;
        case Kind::Pin:
            // An unchecked switch gives an empty value, which clears any stored PIN.
            values.insert(key, box(binding.second)->isChecked() ? text(binding.field) : QString());
            break;
        case Kind::DnsList:
            values.insert(key, dnsList(text(binding.field), text(binding.second)));
            break;
        case Kind::Number:
            values.insert(key, QString::number(static_cast<QSpinBox*>(binding.field)->value()));
            break;
        case Kind::Channel: {
            const int index = static_cast<QComboBox*>(binding.field)->currentIndex();
            // Index -1 is the unshown channel left by load; for it the stored value comes back as
            // the form shows it, so an out-of-range channel survives a save untouched.
            values.insert(key, index == 0  ? QString(automaticChannel)
                               : index > 0 ? QString::number(index)
                                           : Rules::formValue(key, stored));
            break;
        }
        }
    }
    return values;
}

QWidget* ConfigurationBindings::fieldOf(const QString& key) const
{
    for (const Binding& binding : bindings_) {
        // The first binding with the key wins.
        if (key != QLatin1String(binding.key))
            continue;
        // The list is wrong for one of its two fields.
        if (binding.kind == Kind::DnsList && IPv4Address::check(text(binding.second), true) != IPv4Address::State::Complete)
            return binding.second;
        return binding.field;
    }
    return nullptr;
}

QMap<QWidget*, std::optional<QString>> ConfigurationBindings::changedFields(const ConfigurationMap& changes,
                                                            const ConfigurationMap& stored) const
{
    QMap<QWidget*, std::optional<QString>> fields;
    for (const Binding& binding : bindings_) {
        const QString key = QLatin1String(binding.key);
        // Only bindings whose key the changes touch; the text shown is then taken from stored, not
        // from changes.
        if (!changes.contains(key))
            continue;
        const QString value = Rules::effectiveValue(stored, key);
        // tr() gives the translated "ein" or "aus" for a switch state.
        const auto onOff = [](bool on) { return on ? tr("ein") : tr("aus"); };
        switch (binding.kind) {
        case Kind::Switch:
        case Kind::FirmwareSwitch:
            fields.insert(binding.field, onOff(value == on));
            break;
        case Kind::NegativeSwitch:
            fields.insert(binding.field, onOff(value == off));
            break;
        case Kind::Proto:
            fields.insert(binding.field, onOff(value == dhcp));
            break;
        case Kind::Forwarding:
            fields.insert(binding.field, onOff(value == forwardToWan));
            break;
        case Kind::Pin:
            // A PIN is never shown, so its field carries no text.
            fields.insert(binding.field, std::nullopt);
            break;
        case Kind::Text:
            if (Rules::isSecret(key))
                fields.insert(binding.field, std::nullopt);
            else
                fields.insert(binding.field, OutsideText::visible(value));
            break;
        case Kind::Number:
            fields.insert(binding.field, OutsideText::visible(value));
            break;
        case Kind::Channel:
            // A stored automatic channel is shown as the combo's first entry, the text the user
            // saw, rather than as its raw value.
            fields.insert(binding.field, Rules::formValue(key, stored) == automaticChannel
                                             ? static_cast<QComboBox*>(binding.field)->itemText(0)
                                             : OutsideText::visible(value));
            break;
        case Kind::DnsList: {
            const QStringList servers = dnsServers(value);
            // Each DNS field enters only if its text differs from the stored server at its
            // position, so a changed list may add none, one or both fields.
            if (text(binding.field) != servers.value(0))
                fields.insert(binding.field, servers.value(0));
            if (text(binding.second) != servers.value(1))
                fields.insert(binding.second, servers.value(1));
            break;
        }
        }
    }
    // Keyed by widget: a widget reached by a second binding keeps the text of the last one.
    return fields;
}
