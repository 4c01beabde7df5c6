/*
 * Runs the configuration commands of the command-line tool. Each command builds its own
 * QCommandLineParser and passes it through ConfigurationCommands::parse, which adds the
 * DeviceSession options and the shared help ending, then checks offline whatever it can before any
 * connection. The work that needs the router runs in a lambda handed to session.runConnected; the
 * lambda returns an exit status, and the command returns what runConnected gives back. get reads
 * and prints, saves or digests the configuration. set and apply build a WritePlan that is judged
 * against the router's current values and firmware, then written and read back through
 * ConfigurationOutput; leave only connects.
 */
#include "ConfigurationCommands.h"

#include "CommandLine.h"
#include "ConfigurationOutput.h"
#include "DeviceSession.h"
#include "ExitStatus.h"
#include "Say.h"

#include <model/OutsideText.h>

#include <model/ConfigurationFile.h>
#include <model/ConfigurationPayload.h>
#include <model/ConfigurationRules.h>
#include <model/RolloutReport.h>
#include <model/WritePlan.h>

#include <QCommandLineParser>
#include <QDateTime>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

// The whole configuration as the router sent it, every key, sorted. Printed as it is
// walked: an answer of 32 MB is not copied into a map or a JSON document first.
void printConfiguration(QStringView payload, bool json, bool showSecrets)
{
    QTextStream out(stdout);
    // Pairs come in key order and are written straight to the stream. In JSON a comma goes before
    // every pair but the first, e.g. {"a":"1","b":"2"}.
    const std::vector<ConfigurationPayload::Pair> pairs = ConfigurationPayload::sortedPairs(payload);
    if (json) {
        out << '{';
        bool first = true;
        for (const ConfigurationPayload::Pair& pair : pairs) {
            // shownValue masks non-empty secret values unless showSecrets is set; JSON escaping is
            // left to jsonString.
            out << (first ? "" : ",") << OutsideText::jsonString(pair.key) << ':'
                << OutsideText::jsonString(ConfigurationOutput::shownValue(pair.key, pair.value, showSecrets));
            first = false;
        }
        out << "}\n";
        return;
    }
    // Text mode: one KEY=VALUE line per pair, with the key and the value both passed through
    // OutsideText::visible so characters the router stored are escaped.
    for (const ConfigurationPayload::Pair& pair : pairs)
        out << OutsideText::visible(pair.key) << '=' << OutsideText::visible(ConfigurationOutput::shownValue(pair.key, pair.value, showSecrets))
            << '\n';
}

// A pair typed without its "=" (key:VALUE, key VALUE) may hold a PIN or a key, so the
// argument is never echoed. It is named by its place, and by its key when it begins
// with one the router has: a key is never secret, and then where the value starts is
// known.
QString describeMissingEquals(const QString& argument, int position)
{
    // keyEnd stops at the first character that cannot belong to a key (anything other than
    // letters, digits and . _ @ [ ] -). For "abc:123" it stops at the colon, giving key "abc".
    int keyEnd = 0;
    while (keyEnd < argument.size()) {
        const QChar c = argument.at(keyEnd);
        if (!(c.isLetterOrNumber() || c == '.' || c == '_' || c == '@' || c == '[' || c == ']' || c == '-'))
            break;
        ++keyEnd;
    }
    const QString key = argument.left(keyEnd);
    // A prefix is echoed only when the rules know it as a key. Any other prefix could itself be
    // part of a secret, so the message then names the position alone.
    if (ConfigurationRules::rule(key))
        return QString("pair %1 (key %2) is not KEY=VALUE: it has no '='").arg(position).arg(key);
    return QString("pair %1 is not KEY=VALUE: it has no '=' (not shown, as it may hold a secret)").arg(position);
}

// Builds the file contents from the map, the device's model, serial number and firmware revision,
// and the current UTC time. When ConfigurationFile::save refuses, its reason is printed and the
// command ends with the usage status.
int saveFile(DeviceSession& session, const ConfigurationMap& configuration, const QString& fileName,
             bool withSecrets)
{
    const ConfigurationFile::Contents contents =
        ConfigurationFile::fromRouter(configuration, session.device().model, session.device().serialNumber,
                                      session.device().firmwareRevision, withSecrets, QDateTime::currentDateTimeUtc());
    ConfigurationFile::Refusal refusal;
    if (!ConfigurationFile::save(fileName, contents, refusal)) {
        Say::problem(ConfigurationFile::text(refusal));
        return ExitStatus::usage;
    }
    // The count is taken from contents.configuration, the map as it went into the file.
    Say::line(QString("saved %1 keys to %2%3")
                  .arg(contents.configuration.size())
                  .arg(OutsideText::visible(fileName),
                       withSecrets ? ", the secrets included (readable by you only)" : "; the secrets left out"));
    return ExitStatus::success;
}

} // namespace

// Order matters: the connection options are added before CommandLine::parse, so they are both
// parsed and listed in --help. readOptions then judges their values and supplies its own exit
// status.
bool ConfigurationCommands::parse(QCommandLineParser& parser, const QStringList& arguments, const char* description,
                                  DeviceSession& session, int& exitStatus, const QString& yesHelp)
{
    DeviceSession::addOptions(parser, DeviceSession::AllOptions, yesHelp);
    // Appended to every configuration command's --help, after its options.
    const QString exitStatuses = QStringLiteral(
        "What the router sends is printed with its control characters escaped (\\x1b, \\r,\n"
        "\\a, \\t, \\\\ for a backslash; format characters as \\u{202E}) and bytes that are not\n"
        "UTF-8 as U+FFFD, never raw to the terminal; --json escapes as JSON does.\n"
        "Exit status: 0 success, 1 connection failed or lost, 2 usage or invalid input,\n"
        "3 no router heard in time, 4 the router refused.");
    if (!CommandLine::parse(parser, arguments, QString::fromUtf8(description) + QLatin1Char('\n'), exitStatuses,
                            exitStatus))
        return false;
    if (!session.readOptions(parser)) {
        exitStatus = session.optionsExitStatus();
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
    if (!parse(parser, arguments, "Reads the router's configuration and prints it as sorted key=value lines.", session,
               exitStatus))
        return exitStatus;
    // get takes options only; any positional argument is a usage error before a connection is
    // made.
    if (!parser.positionalArguments().isEmpty()) {
        Say::problem("takes no arguments (try --help)");
        return ExitStatus::usage;
    }

    // --with-secrets only changes what saveFile writes, so without --file it is refused rather
    // than silently ignored.
    if (parser.isSet("with-secrets") && !parser.isSet("file")) {
        Say::problem("--with-secrets goes with --file; --show-secrets prints them");
        return ExitStatus::usage;
    }

    // Inside the session --file takes precedence over --digest, which takes precedence over
    // printing; --json and --show-secrets only shape the printed form.
    return session.runConnected([&] {
        const auto configuration = session.readConfiguration();
        if (!configuration)
            return ExitStatus::connectionFailed;
        if (parser.isSet("file"))
            return saveFile(session, configuration->map, parser.value("file"), parser.isSet("with-secrets"));
        if (parser.isSet("digest")) {
            // The digest is taken over the payload as received, not over the parsed map.
            std::printf("%s\n", qPrintable(RolloutReport::digest(configuration->payload)));
            return ExitStatus::success;
        }
        printConfiguration(configuration->payload, parser.isSet("json"), parser.isSet("show-secrets"));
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
    if (!parse(parser, arguments,
               "Writes the given pairs, those that differ from the router's values, and reads the\n"
               "configuration back, printing each changed key as old -> new.",
               session, exitStatus))
        return exitStatus;

    ConfigurationMap requested;
    // Counted from 1, so messages name a pair as the user counts the arguments.
    int position = 0;
    for (const QString& pair : parser.positionalArguments()) {
        ++position;
        // Split at the first '=', so the value may hold more: "a=b=c" gives key "a" and value
        // "b=c", and "a=" gives an empty value, which is left to checkValue.
        const int equals = pair.indexOf(QLatin1Char('='));
        if (equals < 0) {
            Say::problem(describeMissingEquals(pair, position));
            return ExitStatus::usage;
        }
        // "=x" has an empty key and is refused.
        if (equals == 0) {
            Say::problem("an argument has no key before its '='");
            return ExitStatus::usage;
        }
        const QString key = pair.left(equals);
        const QString value = pair.mid(equals + 1);
        // What can be judged without the router's configuration is judged before
        // connecting: a line break in a value never gets as far as a connection.
        const RuleBreak broken = ConfigurationRules::checkValue(key, value);
        if (!broken.isEmpty()) {
            Say::problem(OutsideText::visible(broken.text()));
            return ExitStatus::usage;
        }
        requested.insert(key, value);
    }
    // Only reached with no positional arguments at all, since every malformed pair has already
    // returned.
    if (requested.isEmpty()) {
        Say::problem("give at least one KEY=VALUE (try --help)");
        return ExitStatus::usage;
    }
    const bool showSecrets = parser.isSet("show-secrets");

    return session.runConnected([&] {
        const auto before = session.readConfiguration();
        if (!before)
            return ExitStatus::connectionFailed;
        // The keys that follow the requested ones, as the window writes them, and the
        // rules that depend on the rest of the configuration and on the firmware.
        const WritePlan plan = WritePlan::prepare(before->map, requested, session.device().firmwareRevision);
        // An unsound plan ends with the usage status before anything is written.
        if (!plan.isSound()) {
            Say::problem(OutsideText::visible(plan.ruleBreak().text()) + "; nothing was changed");
            return ExitStatus::usage;
        }
        // An empty plan means every requested value already matches; that is success without a
        // write.
        if (plan.isEmpty()) {
            Say::line("nothing to change: the router holds these values already");
            return ExitStatus::success;
        }
        return ConfigurationOutput::writeAndConfirm(session, plan, showSecrets);
    });
}

int ConfigurationCommands::leave(const QStringList& arguments)
{
    QCommandLineParser parser;
    DeviceSession session;
    int exitStatus = 0;
    if (!parse(parser, arguments, "Ends the router's configuration mode (LCFG) and closes the connection.", session,
               exitStatus))
        return exitStatus;
    // The lambda has no work of its own: connecting and returning success is all leave does here.
    return session.runConnected([] { return ExitStatus::success; });
}

int ConfigurationCommands::apply(const QStringList& arguments, bool dryRun)
{
    QCommandLineParser parser;
    parser.addOptions({{"show-secrets", "Print differing secrets instead of ********."}});
    // Only apply declares --dry-run; diff arrives with dryRun already set.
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
    if (!parse(parser, arguments, description, session, exitStatus,
               "Configure a router whose firmware is not an official release, after a warning; bring a router to "
               "a file saved from another model."))
        return exitStatus;
    // Exactly one FILE; none or several is a usage error before any connection.
    if (parser.positionalArguments().size() != 1) {
        Say::problem("give one configuration file (try --help)");
        return ExitStatus::usage;
    }
    // For diff the || short-circuits, so the undeclared dry-run option is never asked about.
    dryRun = dryRun || parser.isSet("dry-run");
    const bool showSecrets = parser.isSet("show-secrets");

    // A file that cannot be trusted is refused before a connection is made.
    const QString fileName = parser.positionalArguments().first();
    ConfigurationFile::Refusal refusal;
    // The file is loaded and judged before connecting, so a refused file ends the command without
    // touching the router.
    const auto file = ConfigurationFile::load(fileName, refusal);
    if (!file) {
        Say::problem(OutsideText::visible(fileName) + ": " + ConfigurationFile::text(refusal) + "; nothing was changed");
        return ExitStatus::usage;
    }

    return session.runConnected([&] {
        const auto read = session.readConfiguration();
        if (!read)
            return ExitStatus::connectionFailed;
        const ConfigurationMap& before = read->map;
        // The model check applies only when both the file and the router name a model; --yes lets
        // a mismatch through.
        if (!file->model.isEmpty() && !session.device().model.isEmpty() && file->model != session.device().model
            && !session.yes()) {
            Say::problem(QString("the file was saved from a %1, this router is a %2 (--yes to go on); nothing was "
                                 "changed")
                             .arg(OutsideText::visible(file->model), OutsideText::visible(session.device().model)));
            return ExitStatus::usage;
        }
        // What follows from the file's values is written with them, as the window writes
        // it; what depends on this router (its firmware, its other values) is judged now.
        const WritePlan plan = WritePlan::prepare(before, ConfigurationPayload::changes(before, file->configuration),
                                                  session.device().firmwareRevision);
        if (!plan.isSound()) {
            Say::problem(OutsideText::visible(plan.ruleBreak().text()) + "; nothing was changed");
            return ExitStatus::usage;
        }
        // Whether there is anything to do is decided by the plan's differences. A dry run prints
        // them with the router's current values as the old side.
        const ConfigurationMap& differences = plan.differences();
        if (differences.isEmpty()) {
            Say::line("no differences: the router holds the file's configuration");
            return ExitStatus::success;
        }
        if (dryRun) {
            ConfigurationOutput::printDifferences(plan, before, showSecrets);
            return ExitStatus::success;
        }
        // Reached only with a sound, non-empty plan and no dry run; it writes, reads back and
        // reports keys the router did not take.
        return ConfigurationOutput::writeAndConfirm(session, plan, showSecrets);
    });
}
