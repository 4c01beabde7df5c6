#include "model/ConfigurationFile.h"

#include "model/ConfigurationRules.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

const QLatin1String formatField("format");
const QLatin1String versionField("formatVersion");
const QLatin1String modelField("model");
const QLatin1String serialField("serialNumber");
const QLatin1String firmwareField("firmwareRevision");
const QLatin1String savedField("saved");
const QLatin1String configurationField("configuration");

using Problem = ConfigurationFile::Problem;

std::optional<ConfigurationFile::Contents> refuse(ConfigurationFile::Refusal& refusal, Problem problem,
                                                  const QString& subject = {}, const QString& detail = {})
{
    refusal = {problem, subject, detail};
    return std::nullopt;
}

// An identity field: a text, or absent when it was not known.
bool readText(const QJsonObject& object, QLatin1String field, QString& text)
{
    const QJsonValue value = object.value(field);
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return false;
    text = value.toString();
    return true;
}

} // namespace

bool ConfigurationFile::holdsKey(const QString& key)
{
    const ConfigurationRules::Rule* rule = ConfigurationRules::rule(key);
    return rule && rule->editable && !rule->follows;
}

ConfigurationFile::Contents ConfigurationFile::fromRouter(const ConfigurationMap& configuration,
                                                          const QString& model, const QString& serialNumber,
                                                          const QString& firmwareRevision, bool withSecrets,
                                                          const QDateTime& saved)
{
    Contents contents{model, serialNumber, firmwareRevision, saved.toUTC(), {}};
    for (const ConfigurationRules::Rule& rule : ConfigurationRules::rules()) {
        const QString key = QLatin1String(rule.key);
        if (!holdsKey(key) || (rule.secret && !withSecrets))
            continue;
        if (!firmwareRevision.isEmpty() && !ConfigurationRules::firmwareHas(key, firmwareRevision))
            continue;
        contents.configuration.insert(key, ConfigurationRules::effectiveValue(configuration, key));
    }
    return contents;
}

QByteArray ConfigurationFile::toJson(const Contents& contents)
{
    QJsonObject configuration;
    for (auto it = contents.configuration.cbegin(); it != contents.configuration.cend(); ++it)
        configuration.insert(it.key(), it.value());
    QJsonObject object;
    object.insert(formatField, QLatin1String(formatName));
    object.insert(versionField, formatVersion);
    object.insert(modelField, contents.model);
    object.insert(serialField, contents.serialNumber);
    object.insert(firmwareField, contents.firmwareRevision);
    object.insert(savedField, contents.saved.toUTC().toString(Qt::ISODate));
    object.insert(configurationField, configuration);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<ConfigurationFile::Contents> ConfigurationFile::fromJson(const QByteArray& json, Refusal& refusal)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return refuse(refusal, Problem::NotJson, {}, error.errorString());
    const QJsonObject object = document.object();
    if (!document.isObject() || object.value(formatField).toString() != QLatin1String(formatName))
        return refuse(refusal, Problem::OtherFormat);

    // A version is a whole number from 1 on; a newer one may mean anything, so it is
    // not guessed at.
    const QJsonValue version = object.value(versionField);
    const double number = version.toDouble(-1);
    if (!version.isDouble() || number < 1 || number != static_cast<double>(static_cast<qint64>(number)))
        return refuse(refusal, Problem::Malformed, versionField);
    if (number > formatVersion)
        return refuse(refusal, Problem::NewerFormat, QString::number(static_cast<qint64>(number)));

    Contents contents;
    if (!readText(object, modelField, contents.model))
        return refuse(refusal, Problem::Malformed, modelField);
    if (!readText(object, serialField, contents.serialNumber))
        return refuse(refusal, Problem::Malformed, serialField);
    if (!readText(object, firmwareField, contents.firmwareRevision))
        return refuse(refusal, Problem::Malformed, firmwareField);
    QString saved;
    if (!readText(object, savedField, saved))
        return refuse(refusal, Problem::Malformed, savedField);
    contents.saved = QDateTime::fromString(saved, Qt::ISODate);
    if (!saved.isEmpty() && !contents.saved.isValid())
        return refuse(refusal, Problem::Malformed, savedField);

    const QJsonValue configuration = object.value(configurationField);
    if (!configuration.isObject())
        return refuse(refusal, Problem::Malformed, configurationField);
    const QJsonObject pairs = configuration.toObject();
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        if (!it.value().isString())
            return refuse(refusal, Problem::Malformed, it.key(), QStringLiteral("values are texts"));
        const ConfigurationRules::Rule* rule = ConfigurationRules::rule(it.key());
        if (!rule)
            return refuse(refusal, Problem::UnknownKey, it.key());
        if (!holdsKey(it.key()))
            return refuse(refusal, Problem::NotSetByUser, it.key(),
                          rule->follows ? QStringLiteral("follows %1").arg(QLatin1String(rule->follows))
                                        : QStringLiteral("shown, but not changed by this program"));
        contents.configuration.insert(it.key(), it.value().toString());
    }

    // Judged as a change to a router that stores nothing: every value by its kind, and
    // a static WAN setup with the addresses it needs. What depends on the router it is
    // applied to (its firmware, its other values) is judged again then.
    const QString broken = ConfigurationRules::checkChange(contents.configuration, {});
    if (!broken.isEmpty()) {
        const int colon = broken.indexOf(QLatin1String(": "));
        return refuse(refusal, Problem::InvalidValue, broken.left(colon), broken.mid(colon + 2));
    }
    refusal = {};
    return contents;
}

bool ConfigurationFile::save(const QString& fileName, const Contents& contents, Refusal& refusal)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        refusal = {Problem::CannotWrite, fileName, file.errorString()};
        return false;
    }
    // Set on the temporary file before a byte is in it; the rename keeps it.
    if (holdsSecrets(contents) && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        refusal = {Problem::CannotWrite, fileName, file.errorString()};
        file.cancelWriting();
        return false;
    }
    file.write(toJson(contents));
    if (!file.commit()) {
        refusal = {Problem::CannotWrite, fileName, file.errorString()};
        return false;
    }
    refusal = {};
    return true;
}

std::optional<ConfigurationFile::Contents> ConfigurationFile::load(const QString& fileName, Refusal& refusal)
{
    QFile file(fileName);
    // A configuration is a few kilobytes; anything far larger is not one.
    constexpr qint64 largestFile = 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly))
        return refuse(refusal, Problem::CannotRead, fileName, file.errorString());
    if (file.size() > largestFile)
        return refuse(refusal, Problem::OtherFormat);
    return fromJson(file.readAll(), refusal);
}

bool ConfigurationFile::holdsSecrets(const Contents& contents)
{
    for (auto it = contents.configuration.cbegin(); it != contents.configuration.cend(); ++it) {
        if (ConfigurationRules::isSecret(it.key()))
            return true;
    }
    return false;
}

QString ConfigurationFile::describe(const Refusal& refusal)
{
    switch (refusal.problem) {
    case Problem::None:
        return {};
    case Problem::CannotRead:
        return QStringLiteral("cannot read %1: %2").arg(refusal.subject, refusal.detail);
    case Problem::CannotWrite:
        return QStringLiteral("cannot write %1: %2").arg(refusal.subject, refusal.detail);
    case Problem::NotJson:
        return QStringLiteral("not a configuration file (not JSON: %1)").arg(refusal.detail);
    case Problem::OtherFormat:
        return QStringLiteral("not a configuration file of this tool");
    case Problem::NewerFormat:
        return QStringLiteral("written in format version %1 by a newer tool; this one reads version %2")
            .arg(refusal.subject)
            .arg(formatVersion);
    case Problem::Malformed:
        return QStringLiteral("the field %1 is damaged%2")
            .arg(refusal.subject, refusal.detail.isEmpty() ? QString() : QStringLiteral(" (") + refusal.detail + ')');
    case Problem::UnknownKey:
        return QStringLiteral("%1: not a configuration key of the router").arg(refusal.subject);
    case Problem::NotSetByUser:
        return QStringLiteral("%1: %2, never taken from a file").arg(refusal.subject, refusal.detail);
    case Problem::InvalidValue:
        return QStringLiteral("%1: %2").arg(refusal.subject, refusal.detail);
    }
    return {};
}
