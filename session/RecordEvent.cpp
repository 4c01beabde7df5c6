/*
 * Converts a RecordEvent to and from JSON and into a report row, and stores configurations as
 * compact JSON. Keys that ConfigurationRules calls secret are dropped whenever a configuration is
 * stored or serialized, while reading back takes whatever keys the JSON holds. Action and result
 * names go both ways through the lists below, so fromJson refuses an event whose stored name
 * matches none of them.
 */
#include "RecordEvent.h"

#include <model/ConfigurationRules.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The values actionNamed and resultNamed search; a value missing from these lists can be written
// out but not read back.
const RecordEvent::Action actions[] = {RecordEvent::Action::Read, RecordEvent::Action::Write,
                                       RecordEvent::Action::Restore, RecordEvent::Action::FirmwareUpload,
                                       RecordEvent::Action::Rollout};
const RecordEvent::Result results[] = {RecordEvent::Result::Configured, RecordEvent::Result::Unchanged,
                                       RecordEvent::Result::Refused, RecordEvent::Result::Failed,
                                       RecordEvent::Result::Skipped};

// Secret keys are skipped, so serialized configurations never carry them.
QJsonObject configurationObject(const ConfigurationMap& configuration)
{
    QJsonObject object;
    for (auto pair = configuration.cbegin(); pair != configuration.cend(); ++pair) {
        if (!ConfigurationRules::isSecret(pair.key()))
            object.insert(pair.key(), pair.value());
    }
    return object;
}

std::optional<ConfigurationMap> configurationOf(const QJsonValue& value)
{
    // A missing or non-object value gives nullopt, so an event without "before" or "after" keeps
    // those empty; non-string entries become empty strings through toString().
    if (!value.isObject())
        return std::nullopt;
    ConfigurationMap configuration;
    const QJsonObject object = value.toObject();
    for (auto pair = object.begin(); pair != object.end(); ++pair)
        configuration.insert(pair.key(), pair.value().toString());
    return configuration;
}

} // namespace

QString RecordEvent::actionName(Action action)
{
    switch (action) {
    case Action::Read:
        return QStringLiteral("read");
    case Action::Write:
        return QStringLiteral("write");
    case Action::Restore:
        return QStringLiteral("restore");
    case Action::FirmwareUpload:
        return QStringLiteral("firmware-upload");
    case Action::Rollout:
        return QStringLiteral("rollout");
    }
    return {};
}

// A linear search comparing against actionName, so a name matches only when spelled exactly and in
// the same case.
std::optional<RecordEvent::Action> RecordEvent::actionNamed(const QString& name)
{
    for (const Action action : actions) {
        if (actionName(action) == name)
            return action;
    }
    return std::nullopt;
}

std::optional<RecordEvent::Result> RecordEvent::resultNamed(const QString& name)
{
    for (const Result result : results) {
        // Uses the same names toJson writes, so a written result reads back as itself.
        if (RolloutReport::resultName(result) == name)
            return result;
    }
    return std::nullopt;
}

// Applies the same filter as configurationObject, but keeps the result as a map.
ConfigurationMap RecordEvent::withoutSecrets(const ConfigurationMap& configuration)
{
    ConfigurationMap kept;
    for (auto pair = configuration.cbegin(); pair != configuration.cend(); ++pair) {
        if (!ConfigurationRules::isSecret(pair.key()))
            kept.insert(pair.key(), pair.value());
    }
    return kept;
}

QString RecordEvent::storedConfiguration(const ConfigurationMap& configuration)
{
    // JSON rather than key=value lines: a value read from a file may hold a line break.
    return QString::fromUtf8(QJsonDocument(configurationObject(configuration)).toJson(QJsonDocument::Compact));
}

std::optional<ConfigurationMap> RecordEvent::configurationFromStored(const QString& stored)
{
    // Malformed JSON, or JSON whose top level is no object, gives nullopt.
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8());
    return document.isObject() ? configurationOf(document.object()) : std::nullopt;
}

QJsonObject RecordEvent::toJson(bool withConfigurations) const
{
    // The time is stored in UTC with milliseconds; fromJson reads it back in the same ISO form.
    QJsonObject object{
        {"id", id},
        {"uid", uid},
        {"time", time.toUTC().toString(Qt::ISODateWithMs)},
        {"serial", serialNumber},
        {"model", model},
        {"firmware", firmwareRevision},
        {"workstation", workstation},
        {"process", process},
        {"program", program},
        {"command", command},
        {"action", actionName(action)},
        {"result", RolloutReport::resultName(result)},
        {"reason", reason},
        {"keys", QJsonArray::fromStringList(keysWritten)},
        {"rssi", rssi},
        {"configurationSha256", configurationSha256},
    };
    // Configurations are included only on request, and secret keys are dropped even then.
    if (withConfigurations) {
        if (before)
            object.insert("before", configurationObject(*before));
        if (after)
            object.insert("after", configurationObject(*after));
    }
    return object;
}

std::optional<RecordEvent> RecordEvent::fromJson(const QJsonObject& object)
{
    RecordEvent event;
    const auto action = actionNamed(object.value("action").toString());
    const auto result = resultNamed(object.value("result").toString());
    event.time = QDateTime::fromString(object.value("time").toString(), Qt::ISODateWithMs);
    // Only an unreadable action, result or time rejects the event; every other field falls back to
    // empty or 0 when missing.
    if (!action || !result || !event.time.isValid())
        return std::nullopt;
    event.action = *action;
    event.result = *result;
    // JSON numbers are doubles, and going through the variant turns them into a 64-bit integer; a
    // missing id gives 0.
    event.id = object.value("id").toVariant().toLongLong();
    event.uid = object.value("uid").toString();
    event.serialNumber = object.value("serial").toString();
    event.model = object.value("model").toString();
    event.firmwareRevision = object.value("firmware").toString();
    event.workstation = object.value("workstation").toString();
    event.process = object.value("process").toVariant().toLongLong();
    event.program = object.value("program").toString();
    event.command = object.value("command").toString();
    event.reason = object.value("reason").toString();
    // Entries that are not strings become empty strings.
    for (const QJsonValue key : object.value("keys").toArray())
        event.keysWritten << key.toString();
    event.rssi = object.value("rssi").toString();
    event.configurationSha256 = object.value("configurationSha256").toString();
    event.before = configurationOf(object.value("before"));
    event.after = configurationOf(object.value("after"));
    return event;
}

RolloutReport::Row RecordEvent::reportRow() const
{
    // The row copies only what a report shows; the id, uid, bench, process, program, command,
    // action and the configurations are left out.
    RolloutReport::Row row;
    row.time = time;
    row.serialNumber = serialNumber;
    row.model = model;
    row.firmwareRevision = firmwareRevision;
    row.result = result;
    row.reason = reason;
    row.keysWritten = keysWritten;
    row.rssi = rssi;
    row.configurationSha256 = configurationSha256;
    return row;
}
