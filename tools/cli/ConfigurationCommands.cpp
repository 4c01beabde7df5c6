#include "ConfigurationCommands.h"

#include "ConfigurationRules.h"
#include "DeviceSession.h"
#include "ExitStatus.h"
#include "InterruptWatcher.h"

#include <controller/ConfigurationPayload.h>
#include <controller/StatusTexts.h>

#include <QCommandLineParser>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

namespace primitive = kesp::connect::primitive;
namespace correlation = kesp::connect::correlation;

namespace {

const QString hiddenSecret = QStringLiteral("********");

QString shown(const QString& key, const QString& value, bool showSecrets)
{
    return ConfigurationRules::isSecret(key) && !showSecrets && !value.isEmpty() ? hiddenSecret : value;
}

void printMap(const ConfigurationMap& map, bool json, bool showSecrets)
{
    QTextStream out(stdout);
    if (json) {
        QJsonObject object;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), shown(it.key(), it.value(), showSecrets));
        out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
        return;
    }
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out << it.key() << '=' << shown(it.key(), it.value(), showSecrets) << '\n';
}

// As JSON, one object per line (JSON Lines), so that --watch can be logged or plotted
// by other tools: the window's words under their labels, plus the time of the answer
// and the signal reading as a number (null without one).
void printStatus(const ConfigurationMap& status, bool json)
{
    QTextStream out(stdout);
    const auto lines = StatusTexts::lines(status);
    if (json) {
        QJsonObject object;
        object.insert("time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        const std::optional<int> rssi = StatusTexts::signalReading(status);
        object.insert("rssi", rssi ? QJsonValue(*rssi) : QJsonValue(QJsonValue::Null));
        for (const StatusTexts::Line& line : lines)
            object.insert(line.label, line.text);
        out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
        return;
    }
    for (const StatusTexts::Line& line : lines)
        out << line.label << ": " << line.text << '\n';
    out.flush();
}

std::optional<ConfigurationMap> readConfiguration(DeviceSession& session)
{
    const auto answer = session.request(primitive::SGRQ, correlation::SGRQ, {}, primitive::SGRS);
    if (!answer)
        return std::nullopt;
    if (answer->status != 0) {
        std::fprintf(stderr, "kesp-cli %s: the router answered the configuration request with status %d\n",
                     session.command(), answer->status);
        return std::nullopt;
    }
    return ConfigurationPayload::parse(answer->payload);
}

// Connects, runs work while connected, and ends the configuration cleanly whatever
// happened, also on Ctrl-C.
int withSession(DeviceSession& session, const std::function<int()>& work)
{
    InterruptWatcher interrupts;
    QObject::connect(&interrupts, &InterruptWatcher::interruptRequested, &session, &DeviceSession::interrupt);
    if (const int status = session.open())
        return status;
    const int status = work();
    session.leave();
    if (interrupts.interrupted())
        return ExitStatus::success;
    return status;
}

} // namespace

bool ConfigurationCommands::parse(QCommandLineParser& parser, const QStringList& arguments, const char* command,
                                  const char* description, DeviceSession& session, int& exitStatus)
{
    parser.setApplicationDescription(
        QString("%1\n\nExit status: 0 success, 1 connection failed or lost, 2 usage or invalid input,\n"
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
                       {"show-secrets", "Print the PIN, the APN password and the WiFi key instead of ********."}});
    DeviceSession session;
    int exitStatus = 0;
    if (!parse(parser, arguments, "get", "Reads the router's configuration and prints it as sorted key=value lines.",
               session, exitStatus))
        return exitStatus;
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "kesp-cli get: takes no arguments (try --help)\n");
        return ExitStatus::usage;
    }

    return withSession(session, [&] {
        const auto configuration = readConfiguration(session);
        if (!configuration)
            return ExitStatus::connectionFailed;
        printMap(*configuration, parser.isSet("json"), parser.isSet("show-secrets"));
        return ExitStatus::success;
    });
}

int ConfigurationCommands::status(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOptions({{"json", "Print one JSON object per reading and line, with its time (UTC) and the\n"
                                "signal reading in dBm as \"rssi\" (null without one)."},
                       {"watch", "Read the status again every 2 s until Ctrl-C."}});
    DeviceSession session;
    int exitStatus = 0;
    if (!parse(parser, arguments, "status",
               "Prints the router's live status in words: signal strength, modem state, links, tunnel.", session,
               exitStatus))
        return exitStatus;

    return withSession(session, [&] {
        do {
            const auto answer = session.request(primitive::STRQ, correlation::STRQ, {}, primitive::STRS);
            if (!answer)
                return session.interrupted() ? ExitStatus::success : ExitStatus::connectionFailed;
            if (answer->status != 0) {
                std::fprintf(stderr, "kesp-cli status: the router answered with status %d\n", answer->status);
                return ExitStatus::deviceRefused;
            }
            printStatus(ConfigurationPayload::parse(answer->payload), parser.isSet("json"));
            if (parser.isSet("watch") && !parser.isSet("json"))
                std::fputs("\n", stdout);
            std::fflush(stdout);
        } while (parser.isSet("watch") && session.waitWhileConnected(2000) && !session.interrupted());
        if (!session.interrupted() && parser.isSet("watch")) {
            std::fprintf(stderr, "kesp-cli status: the connection to the router was lost\n");
            return ExitStatus::connectionFailed;
        }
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
    for (const QString& pair : parser.positionalArguments()) {
        const int equals = pair.indexOf(QLatin1Char('='));
        if (equals < 0) {
            std::fprintf(stderr, "kesp-cli set: '%s' is not KEY=VALUE\n", qPrintable(pair));
            return ExitStatus::usage;
        }
        if (equals == 0) {
            std::fprintf(stderr, "kesp-cli set: an argument has no key before its '='\n");
            return ExitStatus::usage;
        }
        const QString key = pair.left(equals);
        const QString value = pair.mid(equals + 1);
        const QString broken = ConfigurationRules::check(key, value);
        if (!broken.isEmpty()) {
            std::fprintf(stderr, "kesp-cli set: %s: %s\n", qPrintable(key), qPrintable(broken));
            return ExitStatus::usage;
        }
        requested.insert(key, value);
    }
    if (requested.isEmpty()) {
        std::fprintf(stderr, "kesp-cli set: give at least one KEY=VALUE (try --help)\n");
        return ExitStatus::usage;
    }
    const ConfigurationMap derived = ConfigurationRules::derived(requested);
    for (auto it = derived.cbegin(); it != derived.cend(); ++it)
        requested.insert(it.key(), it.value());
    const bool showSecrets = parser.isSet("show-secrets");

    return withSession(session, [&] {
        const auto before = readConfiguration(session);
        if (!before)
            return ExitStatus::connectionFailed;
        const QString payload = ConfigurationPayload::changedPairs(*before, requested);
        if (payload.isEmpty()) {
            std::fprintf(stderr, "nothing to change: the router holds these values already\n");
            return ExitStatus::success;
        }
        if (!session.request(primitive::SSCQ, correlation::SSCQ, payload, primitive::SSCS))
            return ExitStatus::connectionFailed;
        const auto after = readConfiguration(session);
        if (!after)
            return ExitStatus::connectionFailed;

        QTextStream out(stdout);
        QStringList refused;
        for (auto it = requested.cbegin(); it != requested.cend(); ++it) {
            const QString oldValue = before->value(it.key());
            const QString newValue = after->value(it.key());
            if (oldValue != newValue)
                out << it.key() << ": " << shown(it.key(), oldValue, showSecrets) << " -> "
                    << shown(it.key(), newValue, showSecrets) << '\n';
            if (!after->contains(it.key()) || newValue != it.value())
                refused << it.key();
        }
        out.flush();
        if (!refused.isEmpty()) {
            std::fprintf(stderr, "kesp-cli set: the router did not take %s\n", qPrintable(refused.join(", ")));
            return ExitStatus::deviceRefused;
        }
        return ExitStatus::success;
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
    return withSession(session, [] { return ExitStatus::success; });
}
