#include "ConfigurationCommands.h"

#include "DeviceSession.h"
#include "ExitStatus.h"
#include <model/OutsideText.h>

#include <model/ConfigurationFile.h>
#include <model/ConfigurationPayload.h>
#include <model/ConfigurationRules.h>
#include <model/RolloutReport.h>
#include <model/WritePlan.h>

#include <QCommandLineParser>
#include <QDateTime>
#include <QTextStream>

#include <vector>

#include <cstdio>

namespace {

// A value as printed: a secret hidden unless asked for.
QStringView shownValue(QStringView key, QStringView value, bool showSecrets)
{
    static const QString hiddenSecret = QStringLiteral("********");
    return ConfigurationRules::isSecret(key) && !showSecrets && !value.isEmpty() ? QStringView(hiddenSecret)
                                                                                           : value;
}

// As text mode prints it: hidden unless asked for, and whatever the router stored made
// safe for the terminal (OutsideText).
QString shown(const QString& key, const QString& value, bool showSecrets)
{
    return OutsideText::visible(shownValue(key, value, showSecrets));
}

// The whole configuration as the router sent it, every key, sorted. Printed as it is
// walked: an answer of 32 MB is not copied into a map or a JSON document first.
void printConfiguration(QStringView payload, bool json, bool showSecrets)
{
    QTextStream out(stdout);
    const std::vector<ConfigurationPayload::Pair> pairs = ConfigurationPayload::sortedPairs(payload);
    if (json) {
        out << '{';
        bool first = true;
        for (const ConfigurationPayload::Pair& pair : pairs) {
            out << (first ? "" : ",") << OutsideText::jsonString(pair.key) << ':'
                << OutsideText::jsonString(shownValue(pair.key, pair.value, showSecrets));
            first = false;
        }
        out << "}\n";
        return;
    }
    for (const ConfigurationPayload::Pair& pair : pairs)
        out << OutsideText::visible(pair.key) << '=' << OutsideText::visible(shownValue(pair.key, pair.value, showSecrets))
            << '\n';
}

// The configuration answer's text; nothing after saying why when there is none.
std::optional<QString> readConfigurationText(DeviceSession& session)
{
    auto answer = session.readConfiguration();
    if (!answer)
        return std::nullopt;
    if (answer->status != 0) {
        session.fail(QString("the router answered the configuration read with status %1").arg(answer->status));
        return std::nullopt;
    }
    return std::move(answer->payload);
}

// The keys the program knows of the router's configuration: what a write is judged and
// prepared against. Whatever else a router sends is of no use here and not kept.
std::optional<ConfigurationMap> readConfiguration(DeviceSession& session)
{
    const auto text = readConfigurationText(session);
    if (!text)
        return std::nullopt;
    return ConfigurationPayload::parse(*text, ConfigurationRules::isKey);
}

// Writes the pairs of requested that differ from before, reads the configuration back
// and prints each key that changed as key: old -> new. A requested value the router
// did not take is a refusal.
int writeAndConfirm(DeviceSession& session, const char* command, const ConfigurationMap& before,
                    const ConfigurationMap& requested, bool showSecrets)
{
    const QString payload = ConfigurationPayload::changedPairs(before, requested);
    if (!session.write(payload))
        return ExitStatus::connectionFailed;
    const auto after = readConfiguration(session);
    if (!after)
        return ExitStatus::connectionFailed;

    QTextStream out(stdout);
    for (auto it = requested.cbegin(); it != requested.cend(); ++it) {
        const QString oldValue = before.value(it.key());
        const QString newValue = after->value(it.key());
        if (oldValue != newValue)
            out << OutsideText::visible(it.key()) << ": " << shown(it.key(), oldValue, showSecrets) << " -> "
                << shown(it.key(), newValue, showSecrets) << '\n';
    }
    out.flush();
    const QStringList refused = ConfigurationPayload::notHeld(requested, *after);
    if (!refused.isEmpty()) {
        std::fprintf(stderr, "kesp-cli %s: the router did not take %s\n", command,
                     qPrintable(OutsideText::visible(refused.join(", "))));
        return ExitStatus::deviceRefused;
    }
    return ExitStatus::success;
}

// A pair typed without its "=" (key:VALUE, key VALUE) may hold a PIN or a key, so the
// argument is never echoed. It is named by its place, and by its key when it begins
// with one the router has: a key is never secret, and then where the value starts is
// known.
QString describeMissingEquals(const QString& argument, int position)
{
    int keyEnd = 0;
    while (keyEnd < argument.size()) {
        const QChar c = argument.at(keyEnd);
        if (!(c.isLetterOrNumber() || c == '.' || c == '_' || c == '@' || c == '[' || c == ']' || c == '-'))
            break;
        ++keyEnd;
    }
    const QString key = argument.left(keyEnd);
    if (ConfigurationRules::rule(key))
        return QString("pair %1 (key %2) is not KEY=VALUE: it has no '='").arg(position).arg(key);
    return QString("pair %1 is not KEY=VALUE: it has no '=' (not shown, as it may hold a secret)").arg(position);
}

int saveFile(DeviceSession& session, const ConfigurationMap& configuration, const QString& fileName,
             bool withSecrets)
{
    const ConfigurationFile::Contents contents =
        ConfigurationFile::fromRouter(configuration, session.device().model, session.device().serialNumber,
                                      session.device().firmwareRevision, withSecrets, QDateTime::currentDateTimeUtc());
    ConfigurationFile::Refusal refusal;
    if (!ConfigurationFile::save(fileName, contents, refusal)) {
        std::fprintf(stderr, "kesp-cli get: %s\n", qPrintable(ConfigurationFile::describe(refusal)));
        return ExitStatus::usage;
    }
    std::fprintf(stderr, "saved %d keys to %s%s\n", int(contents.configuration.size()),
                 qPrintable(OutsideText::visible(fileName)),
                 withSecrets ? ", the secrets included (readable by you only)" : "; the secrets left out");
    return ExitStatus::success;
}

} // namespace

bool ConfigurationCommands::parse(QCommandLineParser& parser, const QStringList& arguments, const char* command,
                                  const char* description, DeviceSession& session, int& exitStatus)
{
    parser.setApplicationDescription(
        QString("%1\n\nWhat the router sends is printed with its control characters escaped (\\x1b, \\r,\n"
                "\\a, \\t, \\\\ for a backslash; format characters as \\u{202E}) and bytes that are not\n"
                "UTF-8 as U+FFFD, never raw to the terminal; --json escapes as JSON does.\n"
                "A passed answer deadline (--answer-timeout) ends the configuration (LCFG) and exits 1.\n"
                "Exit status: 0 success, 1 connection failed or lost, 2 usage or invalid input,\n"
                "3 no router heard in time, 4 the router refused.")
            .arg(description));
    parser.addHelpOption();
    DeviceSession::addOptions(parser);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "kesp-cli %s: %s (try --help)\n", command, qPrintable(parser.errorText()));
        exitStatus = ExitStatus::usage;
        return false;
    }
    if (parser.isSet("help")) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        exitStatus = ExitStatus::success;
        return false;
    }
    if (!session.readOptions(parser, command)) {
        exitStatus = ExitStatus::usage;
        return false;
    }
    return true;
}

int ConfigurationCommands::get(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOptions({{"json", "Print one JSON object instead of key=value lines."},
                       {"show-secrets", "Print the PIN, the APN password and the WiFi key instead of ********."},
                       {"file", "Save the configuration to FILE, in the format that apply and diff read, "
                                "instead of printing it.", "FILE"},
                       {"with-secrets", "With --file: save the PIN, the APN password and the WiFi key too; "
                                        "the file is then readable by its owner only."},
                       {"digest", "Print only the SHA-256 of the configuration with the secrets left out, "
                                  "as a roll-out's report records it, to compare a router with its row."}});
    DeviceSession session;
    int exitStatus = 0;
    if (!parse(parser, arguments, "get", "Reads the router's configuration and prints it as sorted key=value lines.",
               session, exitStatus))
        return exitStatus;
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "kesp-cli get: takes no arguments (try --help)\n");
        return ExitStatus::usage;
    }

    if (parser.isSet("with-secrets") && !parser.isSet("file")) {
        std::fprintf(stderr, "kesp-cli get: --with-secrets goes with --file; --show-secrets prints them\n");
        return ExitStatus::usage;
    }

    return session.runConnected([&] {
        if (parser.isSet("file")) {
            const auto configuration = readConfiguration(session);
            if (!configuration)
                return ExitStatus::connectionFailed;
            return saveFile(session, *configuration, parser.value("file"), parser.isSet("with-secrets"));
        }
        const auto text = readConfigurationText(session);
        if (!text)
            return ExitStatus::connectionFailed;
        if (parser.isSet("digest")) {
            std::printf("%s\n", qPrintable(RolloutReport::digest(*text)));
            return ExitStatus::success;
        }
        printConfiguration(*text, parser.isSet("json"), parser.isSet("show-secrets"));
        return ExitStatus::success;
    });
}

int ConfigurationCommands::set(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOptions({{"show-secrets", "Print changed secrets instead of ********."}});
    parser.addPositionalArgument("KEY=VALUE", "Pairs to write; a value may contain \"=\".", "KEY=VALUE...");
    DeviceSession session;
    int exitStatus = 0;
    if (!parse(parser, arguments, "set",
               "Writes the given pairs, those that differ from the router's values, and reads the\n"
               "configuration back, printing each changed key as old -> new.",
               session, exitStatus))
        return exitStatus;

    ConfigurationMap requested;
    int position = 0;
    for (const QString& pair : parser.positionalArguments()) {
        ++position;
        const int equals = pair.indexOf(QLatin1Char('='));
        if (equals < 0) {
            std::fprintf(stderr, "kesp-cli set: %s\n", qPrintable(describeMissingEquals(pair, position)));
            return ExitStatus::usage;
        }
        if (equals == 0) {
            std::fprintf(stderr, "kesp-cli set: an argument has no key before its '='\n");
            return ExitStatus::usage;
        }
        const QString key = pair.left(equals);
        const QString value = pair.mid(equals + 1);
        // What can be judged without the router's configuration is judged before
        // connecting: a line break in a value never gets as far as a connection.
        const RuleBreak broken = ConfigurationRules::checkValue(key, value);
        if (!broken.isEmpty()) {
            std::fprintf(stderr, "kesp-cli set: %s\n", qPrintable(OutsideText::visible(broken.text())));
            return ExitStatus::usage;
        }
        requested.insert(key, value);
    }
    if (requested.isEmpty()) {
        std::fprintf(stderr, "kesp-cli set: give at least one KEY=VALUE (try --help)\n");
        return ExitStatus::usage;
    }
    const bool showSecrets = parser.isSet("show-secrets");

    return session.runConnected([&] {
        const auto before = readConfiguration(session);
        if (!before)
            return ExitStatus::connectionFailed;
        // The keys that follow the requested ones, as the window writes them, and the
        // rules that depend on the rest of the configuration and on the firmware.
        const WritePlan plan = WritePlan::prepare(*before, requested, session.device().firmwareRevision);
        if (!plan.isSound()) {
            std::fprintf(stderr, "kesp-cli set: %s; nothing was changed\n",
                         qPrintable(OutsideText::visible(plan.ruleBreak().text())));
            return ExitStatus::usage;
        }
        if (plan.isEmpty()) {
            std::fprintf(stderr, "nothing to change: the router holds these values already\n");
            return ExitStatus::success;
        }
        return writeAndConfirm(session, "set", *before, plan.pairs(), showSecrets);
    });
}

int ConfigurationCommands::leave(const QStringList& arguments)
{
    QCommandLineParser parser;
    DeviceSession session;
    int exitStatus = 0;
    if (!parse(parser, arguments, "leave", "Ends the router's configuration mode (LCFG) and closes the connection.",
               session, exitStatus))
        return exitStatus;
    return session.runConnected([] { return ExitStatus::success; });
}

int ConfigurationCommands::apply(const QStringList& arguments, bool dryRun)
{
    const char* command = dryRun ? "diff" : "apply";
    QCommandLineParser parser;
    parser.addOptions({{"show-secrets", "Print differing secrets instead of ********."}});
    if (!dryRun)
        parser.addOptions({{"dry-run", "Print the differences only, as diff does; write nothing."}});
    parser.addPositionalArgument("FILE", "A configuration file saved by get --file or by the window.");
    DeviceSession session;
    int exitStatus = 0;
    const char* description =
        dryRun ? "Compares the router's configuration with a configuration file and prints each key\n"
                 "that differs as key: router -> file. Writes nothing."
               : "Brings the router to a configuration file: prints each key that differs as\n"
                 "key: old -> new, writes only those pairs and reads the configuration back.\n"
                 "Keys missing from the file keep the router's values.";
    if (!parse(parser, arguments, command, description, session, exitStatus))
        return exitStatus;
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "kesp-cli %s: give one configuration file (try --help)\n", command);
        return ExitStatus::usage;
    }
    dryRun = dryRun || parser.isSet("dry-run");
    const bool showSecrets = parser.isSet("show-secrets");

    // A file that cannot be trusted is refused before a connection is made.
    const QString fileName = parser.positionalArguments().first();
    ConfigurationFile::Refusal refusal;
    const auto file = ConfigurationFile::load(fileName, refusal);
    if (!file) {
        std::fprintf(stderr, "kesp-cli %s: %s: %s; nothing was changed\n", command,
                     qPrintable(OutsideText::visible(fileName)), qPrintable(ConfigurationFile::describe(refusal)));
        return ExitStatus::usage;
    }

    return session.runConnected([&] {
        const auto before = readConfiguration(session);
        if (!before)
            return ExitStatus::connectionFailed;
        if (!file->model.isEmpty() && !session.device().model.isEmpty() && file->model != session.device().model
            && !session.yes()) {
            std::fprintf(stderr,
                         "kesp-cli %s: the file was saved from a %s, this router is a %s (--yes to go on); "
                         "nothing was changed\n",
                         command, qPrintable(OutsideText::visible(file->model)),
                         qPrintable(OutsideText::visible(session.device().model)));
            return ExitStatus::usage;
        }
        // What follows from the file's values is written with them, as the window writes
        // it; what depends on this router (its firmware, its other values) is judged now.
        const WritePlan plan = WritePlan::prepare(*before, ConfigurationPayload::changes(*before, file->configuration),
                                                  session.device().firmwareRevision);
        if (!plan.isSound()) {
            std::fprintf(stderr, "kesp-cli %s: %s; nothing was changed\n", command,
                         qPrintable(OutsideText::visible(plan.ruleBreak().text())));
            return ExitStatus::usage;
        }
        const ConfigurationMap& differences = plan.differences();
        if (differences.isEmpty()) {
            std::fprintf(stderr, "no differences: the router holds the file's configuration\n");
            return ExitStatus::success;
        }
        QTextStream out(stdout);
        if (dryRun) {
            for (auto it = differences.cbegin(); it != differences.cend(); ++it)
                out << OutsideText::visible(it.key()) << ": " << shown(it.key(), before->value(it.key()), showSecrets)
                    << " -> " << shown(it.key(), it.value(), showSecrets) << '\n';
            return ExitStatus::success;
        }
        return writeAndConfirm(session, command, *before, differences, showSecrets);
    });
}
