#include "model/ConfigurationPayload.h"

ConfigurationMap ConfigurationPayload::parse(const QString& payload)
{
    ConfigurationMap map;
    const QStringList lines = payload.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        map.insert(line.left(equals), line.mid(equals + 1));
    }
    return map;
}

ConfigurationMap ConfigurationPayload::changes(const ConfigurationMap& current, const ConfigurationMap& edited)
{
    ConfigurationMap changed;
    for (auto it = edited.cbegin(); it != edited.cend(); ++it) {
        if (current.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    return changed;
}

QString ConfigurationPayload::changedPairs(const ConfigurationMap& current, const ConfigurationMap& edited)
{
    QString payload;
    const ConfigurationMap changed = changes(current, edited);
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        payload += it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n');
    return payload;
}
