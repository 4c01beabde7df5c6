#pragma once

#include <model/ConfigurationMap.h>
#include <model/RolloutReport.h>

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// One thing done to a router, as the record keeps it: when, where, by which program and
// command, what was done and how it ended, which keys were written, the configuration
// read before and after, the signal, and the digest a roll-out report gives.
//
// The configurations never hold a secret once recorded: the record leaves the PIN, the
// APN password and the WiFi key out (withoutSecrets()) whatever the caller passes. The
// command is the command's name, never its arguments, which may carry secrets.
struct RecordEvent
{
    enum class Action { Read, Write, Restore, FirmwareUpload, Rollout };
    // The roll-out report's results: configured (the router was changed as asked),
    // unchanged (nothing written, or a read), refused, failed, skipped.
    using Result = RolloutReport::Result;

    qint64 id = 0;              // given by the record
    QString uid;                // unique everywhere; made by the record when empty
    QDateTime time;             // made now by the record when not set; kept in UTC
    QString serialNumber;
    QString model;
    QString firmwareRevision;
    QString workstation;        // the host name; this host's when empty
    qint64 process = 0;         // this process when 0
    QString program;            // "kesp-cli", "kesp-configurator"
    QString command;            // "set", "rollout", ...: the name only
    Action action = Action::Read;
    Result result = Result::Failed;
    QString reason;             // English, why it failed or was refused
    QStringList keysWritten;
    std::optional<ConfigurationMap> before;
    std::optional<ConfigurationMap> after;
    QString rssi;               // the status's signal reading in dBm, as the router sent it
    QString configurationSha256; // RolloutReport::digest of the configuration it ended with

    static QString actionName(Action action);
    static std::optional<Action> actionNamed(const QString& name);
    static std::optional<Result> resultNamed(const QString& name);

    // The configuration the router held when the event ended: after when it was read
    // back, otherwise before.
    const std::optional<ConfigurationMap>& configuration() const { return after ? after : before; }

    static ConfigurationMap withoutSecrets(const ConfigurationMap& configuration);
    // A configuration as the record stores it: a JSON object of the pairs, secrets left out.
    static QString storedConfiguration(const ConfigurationMap& configuration);
    static std::optional<ConfigurationMap> configurationFromStored(const QString& stored);

    // Every field, the configurations without secrets; for the outbox and history --json.
    QJsonObject toJson(bool withConfigurations = true) const;
    static std::optional<RecordEvent> fromJson(const QJsonObject& object);

    // The row a roll-out report has for it.
    RolloutReport::Row reportRow() const;
};
