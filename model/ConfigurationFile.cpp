/*
 * Converts a router's configuration to and from the versioned JSON file. fromRouter picks the keys
 * a user sets, toJson writes them with the identity fields, and save hands the bytes to
 * OutputFile. load reads the file through InputFile, and fromJson checks it in a fixed order,
 * stopping at the first problem and filling a Refusal. text and sentence turn a Refusal into
 * English for logs or German for the window. holdsKey is the single test for which keys belong in
 * a file; userSet, fromRouter and fromJson all rely on it.
 */
#include "model/ConfigurationFile.h"

#include "model/ConfigurationRules.h"
#include "model/InputFile.h"
#include "model/OutputFile.h"
#include "model/OutsideText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

#include <cmath>
#include <vector>

namespace {

const QLatin1String formatField("format");
const QLatin1String versionField("formatVersion");
const QLatin1String modelField("model");
const QLatin1String serialField("serialNumber");
const QLatin1String firmwareField("firmwareRevision");
const QLatin1String savedField("saved");
const QLatin1String configurationField("configuration");

using Problem = ConfigurationFile::Problem;

// Fills the whole refusal and returns nullopt, so each check in fromJson ends in a single return
// statement.
std::optional<ConfigurationFile::Contents> refuse(ConfigurationFile::Refusal& refusal, Problem problem,
                                                  const QString& subject = {}, const QString& detail = {})
{
    refusal = {problem, subject, detail};
    return std::nullopt;
}

// An identity field: a text, or absent when it was not known.
bool readText(const QJsonObject& object, QLatin1String field, QString& text)
{
    // An absent field leaves text as it was; Contents is freshly constructed, so that means empty.
    const QJsonValue value = object.value(field);
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return false;
    text = value.toString();
    return true;
}

// A JSON string token from its opening quote on, decoded; pos ends after its closing
// quote. The document is known to be valid JSON by now, so its escapes are sound.
QString decodeString(const QByteArray& json, qsizetype& pos)
{
    const char* const data = json.constData();
    const qsizetype size = json.size();
    const qsizetype start = pos;
    ++pos;
    // This relies on the document being valid: a backslash is always followed by the escaped
    // character, so skipping two bytes keeps an escaped quote from ending the token.
    while (pos < size && data[pos] != '"')
        pos += data[pos] == '\\' ? 2 : 1;
    ++pos;
    // Qt decodes it, escapes and all, as the one element of an array.
    const QByteArray token = json.mid(start, pos - start);
    // The raw token is wrapped as a one-element array so that QJsonDocument, which parses whole
    // documents, decodes its escapes.
    return QJsonDocument::fromJson('[' + token + ']').array().at(0).toString();
}

// The first key that stands twice in one object, anywhere in the (valid) document.
// QJsonDocument keeps the last value of such a key without a word.
std::optional<QString> firstDuplicateKey(const QByteArray& json)
{
    // One Level per open object or array. expectKey is set after "{" and after "," in an object,
    // so only the next string there counts as a key; strings in arrays or in value position are
    // skipped.
    struct Level
    {
        bool object;
        bool expectKey;
        QSet<QString> keys;
    };
    std::vector<Level> levels;
    const char* const data = json.constData();
    const qsizetype size = json.size();
    for (qsizetype pos = 0; pos < size;) {
        const char c = data[pos];
        if (c == '"') {
            const QString text = decodeString(json, pos);
            if (!levels.empty() && levels.back().object && levels.back().expectKey) {
                Level& level = levels.back();
                if (level.keys.contains(text))
                    return text;
                level.keys.insert(text);
                level.expectKey = false;
            }
            continue;
        }
        // Braces or brackets inside strings never reach here, because decodeString consumes each
        // string whole and the loop continues past it.
        if (c == '{' || c == '[')
            levels.push_back({c == '{', c == '{', {}});
        else if ((c == '}' || c == ']') && !levels.empty())
            levels.pop_back();
        else if (c == ',' && !levels.empty() && levels.back().object)
            levels.back().expectKey = true;
        ++pos;
    }
    return std::nullopt;
}

} // namespace

// A key is held only when it is known to the rules, editable, and does not follow another key.
bool ConfigurationFile::holdsKey(const QString& key)
{
    const ConfigurationRules::Rule* rule = ConfigurationRules::rule(key);
    return rule && rule->editable && !rule->follows;
}

ConfigurationMap ConfigurationFile::userSet(const ConfigurationMap& configuration)
{
    ConfigurationMap values;
    for (auto it = configuration.cbegin(); it != configuration.cend(); ++it) {
        if (holdsKey(it.key()))
            values.insert(it.key(), it.value());
    }
    return values;
}

QString ConfigurationFile::whyNotHeld(const QString& key)
{
    const ConfigurationRules::Rule* rule = ConfigurationRules::rule(key);
    // An unknown key has no rule and so gets the generic text.
    if (rule && rule->follows)
        return QStringLiteral("follows %1").arg(QLatin1String(rule->follows));
    return QStringLiteral("shown, but not changed by this program");
}

ConfigurationFile::Contents ConfigurationFile::fromRouter(const ConfigurationMap& configuration,
                                                          const QString& model, const QString& serialNumber,
                                                          const QString& firmwareRevision, bool withSecrets,
                                                          const QDateTime& saved)
{
    Contents contents{model, serialNumber, firmwareRevision, saved.toUTC(), {}};
    for (const ConfigurationRules::Rule& rule : ConfigurationRules::rules()) {
        const QString key = QLatin1String(rule.key);
        // Iterates the rules, not the map, so the file gets every held key the router has, with
        // its effective value even when the router stores none; keys in the map that have no rule
        // are ignored.
        if (!holdsKey(key) || (rule.secret && !withSecrets))
            continue;
        // An empty revision means the firmware is unknown; no key is dropped for it then.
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
    // Check order: parse, object with this format name, duplicate keys, version, identity fields,
    // configuration pairs, then the rules. Only the first failure is reported.
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return refuse(refusal, Problem::NotJson, {}, error.errorString());
    const QJsonObject object = document.object();
    // document.object() of a non-object document is empty, so the format check fails for such a
    // document as well.
    if (!document.isObject() || object.value(formatField).toString() != QLatin1String(formatName))
        return refuse(refusal, Problem::OtherFormat);
    // The duplicate check works on the raw bytes, because the parsed object has already dropped
    // the earlier values.
    if (const auto key = firstDuplicateKey(json))
        return refuse(refusal, Problem::DuplicateKey, *key);

    // A version is a whole number from 1 on; a newer one may mean anything, so it is
    // not guessed at. It is judged as the double JSON gives and never converted to an
    // integer: a file may say 1.2e79, and converting a double outside an integer type's
    // range is undefined behaviour.
    const QJsonValue version = object.value(versionField);
    const double number = version.toDouble(-1);
    if (!version.isDouble() || !(number >= 1) || !std::isfinite(number) || std::floor(number) != number)
        return refuse(refusal, Problem::Malformed, versionField);
    if (number > formatVersion)
        return refuse(refusal, Problem::NewerFormat, QString::number(number, 'g', QLocale::FloatingPointShortest));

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
    // An empty or absent "saved" gives an invalid QDateTime, which is accepted; only non-empty
    // text that does not parse is refused.
    contents.saved = QDateTime::fromString(saved, Qt::ISODate);
    if (!saved.isEmpty() && !contents.saved.isValid())
        return refuse(refusal, Problem::Malformed, savedField);

    const QJsonValue configuration = object.value(configurationField);
    if (!configuration.isObject())
        return refuse(refusal, Problem::Malformed, configurationField);
    const QJsonObject pairs = configuration.toObject();
    // Each pair must be a string value, a known key and a held key; the first pair that fails any
    // of these refuses the whole file.
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        if (!it.value().isString())
            return refuse(refusal, Problem::Malformed, it.key(), QStringLiteral("values are texts"));
        const ConfigurationRules::Rule* rule = ConfigurationRules::rule(it.key());
        if (!rule)
            return refuse(refusal, Problem::UnknownKey, it.key());
        if (!holdsKey(it.key()))
            return refuse(refusal, Problem::NotSetByUser, it.key(), whyNotHeld(it.key()));
        contents.configuration.insert(it.key(), it.value().toString());
    }

    // Judged as a change to a router that stores nothing: every value by its kind, and
    // a static WAN setup with the addresses it needs. What depends on the router it is
    // applied to (its firmware, its other values) is judged again then.
    const RuleBreak broken = ConfigurationRules::checkChange(contents.configuration, {});
    if (!broken.isEmpty()) {
        // refuse resets the whole Refusal, ruleBreak included, so ruleBreak is set only after it.
        refuse(refusal, Problem::InvalidValue, broken.key(), broken.rule());
        refusal.ruleBreak = broken;
        return std::nullopt;
    }
    // Cleared on success so that a refusal from an earlier call does not linger.
    refusal = {};
    return contents;
}

bool ConfigurationFile::save(const QString& fileName, const Contents& contents, Refusal& refusal)
{
    OutputFile::Refusal writing;
    // holdsSecrets tells OutputFile whether to make the file owner-readable only.
    if (OutputFile::write(fileName, toJson(contents), holdsSecrets(contents), writing)) {
        refusal = {};
        return true;
    }
    // Every OutputFile problem other than a symbolic link is reported as CannotWrite, with the
    // file name as subject.
    refusal = {writing.problem == OutputFile::Problem::SymbolicLink ? Problem::SymbolicLink : Problem::CannotWrite,
               fileName, writing.detail};
    return false;
}

std::optional<ConfigurationFile::Contents> ConfigurationFile::load(const QString& fileName, Refusal& refusal)
{
    InputFile::Refusal reading;
    // bytes holds a value only when reading.problem is None.
    const auto bytes = InputFile::read(fileName, largestFile, reading);
    switch (reading.problem) {
    case InputFile::Problem::None:
        return fromJson(*bytes, refusal);
    case InputFile::Problem::NotRegularFile:
        return refuse(refusal, Problem::NotRegularFile, fileName, reading.detail);
    case InputFile::Problem::TooLarge:
        return refuse(refusal, Problem::TooLarge, fileName, InputFile::text(reading));
    // Both open and read failures fall through to the one CannotRead refusal after the switch.
    case InputFile::Problem::CannotOpen:
    case InputFile::Problem::CannotRead:
        break;
    }
    return refuse(refusal, Problem::CannotRead, fileName, reading.detail);
}

bool ConfigurationFile::holdsSecrets(const Contents& contents)
{
    for (auto it = contents.configuration.cbegin(); it != contents.configuration.cend(); ++it) {
        if (ConfigurationRules::isSecret(it.key()))
            return true;
    }
    return false;
}

QString ConfigurationFile::text(const Refusal& refusal)
{
    // Subject and detail are escaped before they go into any message, since both can come from the
    // file or the system.
    const QString subject = OutsideText::visible(refusal.subject);
    const QString detail = OutsideText::visible(refusal.detail);
    switch (refusal.problem) {
    case Problem::None:
        return {};
    case Problem::CannotRead:
        return QStringLiteral("cannot read %1: %2").arg(subject, detail);
    case Problem::NotRegularFile:
        return QStringLiteral("not a regular file but %1; give the file itself").arg(detail);
    case Problem::TooLarge:
        return QStringLiteral("%1; no configuration file is that large").arg(detail);
    case Problem::CannotWrite:
        return QStringLiteral("cannot write %1: %2").arg(subject, detail);
    case Problem::SymbolicLink:
        return QStringLiteral("%1 is a symbolic link; give the file itself").arg(subject);
    case Problem::NotJson:
        return QStringLiteral("not a configuration file (not JSON: %1)").arg(detail);
    case Problem::OtherFormat:
        return QStringLiteral("not a configuration file of this tool");
    case Problem::NewerFormat:
        // subject carries the file's version text, set by fromJson.
        return QStringLiteral("written in format version %1 by a newer tool; this one reads version %2")
            .arg(subject)
            .arg(formatVersion);
    case Problem::Malformed:
        // The detail is added in parentheses only when present, as in "the field k is damaged
        // (values are texts)".
        return QStringLiteral("the field %1 is damaged%2")
            .arg(subject, detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + ')');
    case Problem::DuplicateKey:
        return QStringLiteral("%1 stands twice in the file; which value is meant is not known").arg(subject);
    case Problem::UnknownKey:
        return QStringLiteral("%1: not a configuration key of the router").arg(subject);
    case Problem::NotSetByUser:
        return QStringLiteral("%1: %2, never taken from a file").arg(subject, detail);
    case Problem::InvalidValue:
        return QStringLiteral("%1: %2").arg(subject, detail);
    }
    return {};
}

QString ConfigurationFile::sentence(const Refusal& refusal)
{
    // The file's own words (a key, a version) are shown as text, never as controls.
    const QString subject = OutsideText::visible(refusal.subject);
    switch (refusal.problem) {
    case Problem::None:
        return {};
    case Problem::CannotRead:
        return tr("Die Datei konnte nicht gelesen werden.");
    case Problem::NotRegularFile:
        return tr("Das ist keine gewöhnliche Datei, sondern zum Beispiel ein Ordner, eine Pipe oder ein Gerät.");
    case Problem::TooLarge:
        // largestFile / (1024 * 1024) is 1, so the message says 1 MiB.
        return tr("Die Datei ist zu groß für eine Konfigurationsdatei (mehr als %1 MiB).")
            .arg(largestFile / (1024 * 1024));
    case Problem::CannotWrite:
        return tr("Die Datei kann nicht geschrieben werden.");
    case Problem::SymbolicLink:
        return tr("Unter diesem Namen steht eine symbolische Verknüpfung. Sie bleibt, wie sie ist; wählen Sie "
                  "die Datei selbst oder einen anderen Namen.");
    case Problem::NotJson:
    case Problem::OtherFormat:
        return tr("Die Datei ist keine Konfigurationsdatei des KESP Rovured Konfigurationstools.");
    case Problem::NewerFormat:
        return tr("Die Datei wurde von einer neueren Version des Konfigurationstools gespeichert "
                  "(Format %1).")
            .arg(subject);
    case Problem::Malformed:
        return tr("Die Datei ist beschädigt (%1).").arg(subject);
    case Problem::DuplicateKey:
        return tr("Die Datei enthält den Schlüssel %1 mehrfach; welcher Wert gemeint ist, ist nicht klar.")
            .arg(subject);
    case Problem::UnknownKey:
        return tr("Die Datei enthält den unbekannten Schlüssel %1.").arg(subject);
    case Problem::NotSetByUser:
        return tr("Die Datei enthält den Schlüssel %1, der nicht aus einer Datei übernommen wird.").arg(subject);
    case Problem::InvalidValue:
        // The rule's own German sentence is appended after the key.
        return tr("Der Wert von %1 ist ungültig.").arg(subject) + QLatin1Char(' ') + refusal.ruleBreak.sentence();
    }
    return {};
}
