#pragma once

#include <session/RecordEvent.h>
#include <model/WritePlan.h>

#include <QString>
#include <QStringView>

class DeviceSession;

// How kesp-cli prints configuration values and what a write changed: secrets hidden
// unless asked for, whatever the router stored made safe for the terminal.
namespace ConfigurationOutput {

// A value as printed: a secret hidden unless asked for.
QStringView shownValue(QStringView key, QStringView value, bool showSecrets);
// The same made safe for the terminal (OutsideText).
QString shown(const QString& key, const QString& value, bool showSecrets);
// "key: old -> new" for each pair of the plan's differences, as the router holds it now.
void printDifferences(const WritePlan& plan, const ConfigurationMap& current, bool showSecrets);
// Writes the plan (recorded as action), reads the configuration back and prints each key
// that changed as key: old -> new. The exit status: a value the router did not take is
// a refusal (4).
int writeAndConfirm(DeviceSession& session, const WritePlan& plan, bool showSecrets,
                    RecordEvent::Action action = RecordEvent::Action::Write);

} // namespace ConfigurationOutput
