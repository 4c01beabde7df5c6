/*
 * Reads a router's live status once or, with --watch, repeatedly, and prints each reading as
 * English text or as one compact JSON line. The options are judged before connecting: the interval
 * must lie within the workflow's fastest and slowest status periods, and --interval and --bell are
 * accepted only with --watch. Inside the connected session the loop reads, prints, flushes, tracks
 * the best signal reading and then waits the interval. Ctrl-C ends it with success, and a lost
 * link ends it with connectionFailed.
 */
#include "StatusCommand.h"

#include "ConfigurationCommands.h"
#include "DeviceSession.h"
#include "ExitStatus.h"
#include "Say.h"
#include "SecondsOption.h"

#include <model/OutsideText.h>
#include <model/StatusTexts.h>

#include <QCommandLineParser>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <optional>

namespace {

// As JSON, one object per line (JSON Lines), so that --watch can be logged or plotted
// by other tools: the window's words under their labels (scripts read these keys),
// plus the time of the answer and the signal reading as a number (null without one).
// As text, in English.
void printStatus(const ConfigurationMap& status, bool json)
{
    QTextStream out(stdout);
    if (json) {
        // The JSON keys are the German labels. Each text goes in unescaped, and the whole
        // serialized document passes through OutsideText::jsonSafe at the end.
        const auto lines = StatusTexts::lines(status, StatusTexts::Language::German);
        QJsonObject object;
        // "time" and "rssi" are inserted before the lines, so a status label with the same name
        // would replace them.
        object.insert("time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        const std::optional<int> rssi = StatusTexts::signalReading(status);
        object.insert("rssi", rssi ? QJsonValue(*rssi) : QJsonValue(QJsonValue::Null));
        for (const StatusTexts::Line& line : lines)
            object.insert(line.label, line.text);
        out << OutsideText::jsonSafe(QJsonDocument(object).toJson(QJsonDocument::Compact)) << '\n';
        return;
    }
    // Only the text is passed through OutsideText::visible; the label is printed as StatusTexts
    // gives it.
    for (const StatusTexts::Line& line : StatusTexts::lines(status, StatusTexts::Language::English))
        out << line.label << ": " << OutsideText::visible(line.text) << '\n';
    out.flush();
}

} // namespace

int StatusCommand::run(const QStringList& arguments)
{
    using std::chrono::milliseconds;
    // Turns a period into seconds for the help and the messages: 2000 ms gives "2" and 500 ms
    // gives "0.5".
    const auto inSeconds = [](milliseconds period) { return QString::number(period.count() / 1000.0); };
    QCommandLineParser parser;
    parser.addOptions({{"json", "Print one JSON object per reading and line, with its time (UTC) and the "
                                "signal reading in dBm as \"rssi\" (null without one)."},
                       {"watch", "Read the status again and again until Ctrl-C."},
                       {"interval", QString("With --watch: read it every SECONDS (%1 to %2, default %3).")
                                        .arg(inSeconds(RouterWorkflow::fastestStatusPeriod),
                                             inSeconds(RouterWorkflow::slowestStatusPeriod),
                                             inSeconds(RouterWorkflow::statusPeriod)),
                        "SECONDS", inSeconds(RouterWorkflow::statusPeriod)},
                       {"bell", "With --watch: ring the terminal's bell (on stderr) whenever the signal "
                                "reaches a new best, for turning an antenna without looking."}});
    DeviceSession session;
    int exitStatus = 0;
    if (!ConfigurationCommands::parse(parser, arguments,
                                      "Prints the router's live status in words: signal strength, modem state, links, "
                                      "tunnel.",
                                      session, exitStatus))
        return exitStatus;
    // Judged before connecting: a router polled faster than it is meant to be is not
    // the user's aim, and a typing error should not cost a connection.
    const auto interval = SecondsOption::parse(parser.value("interval"));
    // SecondsOption alone allows 0.001 s to a day, so the workflow's own limits are checked on
    // top. The default value goes through the same test.
    if (!interval || *interval < RouterWorkflow::fastestStatusPeriod || *interval > RouterWorkflow::slowestStatusPeriod) {
        Say::problem(QString("--interval takes a number of seconds from %1 to %2")
                         .arg(inSeconds(RouterWorkflow::fastestStatusPeriod),
                              inSeconds(RouterWorkflow::slowestStatusPeriod)));
        return ExitStatus::usage;
    }
    const bool watch = parser.isSet("watch");
    // isSet is true only when the option was typed, so the default interval never trips this
    // check.
    if (!watch && (parser.isSet("interval") || parser.isSet("bell"))) {
        Say::problem("--interval and --bell go with --watch");
        return ExitStatus::usage;
    }

    return session.runConnected([&] {
        std::optional<int> best;
        // The loop repeats only while watching. It stops when the wait reports the connection gone
        // or when Ctrl-C was pressed, and the interval is passed to the wait in milliseconds.
        do {
            const auto status = session.readStatus();
            // A failed read after Ctrl-C is the user ending the watch, not an error. Otherwise a
            // refusal by the router and a broken link get different exit statuses.
            if (!status) {
                if (session.interrupted())
                    return ExitStatus::success;
                return session.refusedByRouter() ? ExitStatus::deviceRefused : ExitStatus::connectionFailed;
            }
            printStatus(*status, parser.isSet("json"));
            // In text mode, watched readings are separated by a blank line, while JSON Lines keep
            // one object per line with nothing between.
            if (watch && !parser.isSet("json"))
                std::fputs("\n", stdout);
            std::fflush(stdout);
            // best starts empty, so the first signal reading always counts as a new best and rings
            // once. Readings without a value leave best alone: -70, -75, -68 rings at -70 and at
            // -68.
            const std::optional<int> reading = StatusTexts::signalReading(*status);
            if (reading && (!best || *reading > *best)) {
                best = reading;
                if (parser.isSet("bell")) {
                    std::fputs("\a", stderr);
                    std::fflush(stderr);
                }
            }
        } while (watch && session.waitWhileConnected(int(interval->count())) && !session.interrupted());
        // Leaving a watch without Ctrl-C means the wait ended because the link dropped.
        if (!session.interrupted() && watch) {
            session.fail("the connection to the router was lost");
            return ExitStatus::connectionFailed;
        }
        return ExitStatus::success;
    });
}
