#include "ConfigurationOutput.h"

#include "DeviceSession.h"
#include "ExitStatus.h"
#include "Say.h"

#include <model/ConfigurationRules.h>
#include <model/OutsideText.h>

#include <QTextStream>

// A value as printed: a secret hidden unless asked for.
QStringView ConfigurationOutput::shownValue(QStringView key, QStringView value, bool showSecrets)
{
    static const QString hiddenSecret = QStringLiteral("********");
    return ConfigurationRules::isSecret(key) && !showSecrets && !value.isEmpty() ? QStringView(hiddenSecret)
                                                                                           : value;
}

// As text mode prints it: hidden unless asked for, and whatever the router stored made
// safe for the terminal (OutsideText).
QString ConfigurationOutput::shown(const QString& key, const QString& value, bool showSecrets)
{
    return OutsideText::visible(shownValue(key, value, showSecrets));
}

void ConfigurationOutput::printDifferences(const WritePlan& plan, const ConfigurationMap& current, bool showSecrets)
{
    QTextStream out(stdout);
    const ConfigurationMap& differences = plan.differences();
    for (auto it = differences.cbegin(); it != differences.cend(); ++it)
        out << OutsideText::visible(it.key()) << ": " << shown(it.key(), current.value(it.key()), showSecrets) << " -> "
            << shown(it.key(), it.value(), showSecrets) << '\n';
}

// Writes the plan, reads the configuration back and prints each key that changed as
// key: old -> new. A value the router did not take is a refusal.
int ConfigurationOutput::writeAndConfirm(DeviceSession& session, const WritePlan& plan, bool showSecrets,
                                         RecordEvent::Action action)
{
    const auto result = session.apply(plan, action);
    if (!result)
        return ExitStatus::connectionFailed;

    QTextStream out(stdout);
    const ConfigurationMap& requested = plan.pairs();
    for (auto it = requested.cbegin(); it != requested.cend(); ++it) {
        const QString oldValue = result->before.value(it.key());
        const QString newValue = result->after.value(it.key());
        if (oldValue != newValue)
            out << OutsideText::visible(it.key()) << ": " << shown(it.key(), oldValue, showSecrets) << " -> "
                << shown(it.key(), newValue, showSecrets) << '\n';
    }
    out.flush();
    if (!result->notTaken.isEmpty()) {
        Say::problem(QString("the router did not take %1").arg(OutsideText::visible(result->notTaken.join(", "))));
        return ExitStatus::deviceRefused;
    }
    return ExitStatus::success;
}

