/*
 * Implements the record subcommands. run picks summary or send from the second argument, names the
 * command for Say's messages, and passes each handler the arguments from its own name on. summary
 * checks its options, opens the record read-only through RecordOption, asks it for counts from an
 * optional start time, and prints them as text or as one compact JSON object. send accepts only a
 * server location, opens a recorder with its outbox, delivers what waits there, and works out how
 * many went from the waiting count before and after. Usage errors end the command before any
 * record is opened.
 */
#include "RecordCommand.h"

#include "ExitStatus.h"
#include "RecordOption.h"
#include "Say.h"
#include "TimeOption.h"

#include <model/OutsideText.h>

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

namespace {


// Both forms walk std::map, so results, benches and models come out sorted by name. A bench with
// no entry in summary.last still gets its count: in JSON it gets empty strings for lastSerial and
// lastTime, in text a line without ", last ...".
void printSummary(const RouterRecord::Summary& summary, const QDateTime& since, bool json)
{
    QTextStream out(stdout);
    if (json) {
        // Turns a name-to-count map into a JSON object whose values are numbers.
        const auto counts = [](const std::map<QString, int>& counted) {
            QJsonObject object;
            for (const auto& [name, count] : counted)
                object.insert(name, count);
            return object;
        };
        QJsonObject benches;
        for (const auto& [bench, count] : summary.benches) {
            const auto last = summary.last.find(bench);
            benches.insert(bench, QJsonObject{
                                      {"events", count},
                                      {"lastSerial", last == summary.last.end() ? QString() : last->second.serialNumber},
                                      {"lastTime", last == summary.last.end()
                                                       ? QString()
                                                       : last->second.time.toUTC().toString(Qt::ISODateWithMs)},
                                  });
        }
        // "since" is JSON null without --since, so a reader can tell an unbounded count from one
        // with a start.
        const QJsonObject object{
            {"since", since.isValid() ? QJsonValue(since.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue()},
            {"events", summary.events},
            {"routers", summary.routers},
            {"results", counts(summary.results)},
            {"benches", benches},
            {"models", counts(summary.models)},
        };
        // Names in the object come from the record, so the whole serialized document goes through
        // jsonSafe before it is printed.
        out << OutsideText::jsonSafe(QJsonDocument(object).toJson(QJsonDocument::Compact)) << '\n';
        return;
    }
    // The noun follows the count: 1 gives "(1 router)", 0 or 2 give "(0 routers)" and "(2
    // routers)".
    out << "roll-out events: " << summary.events << " (" << summary.routers
        << (summary.routers == 1 ? " router)" : " routers)");
    if (since.isValid())
        out << ", since " << TimeOption::shown(since);
    out << '\n';
    for (const auto& [result, count] : summary.results)
        out << OutsideText::visible(result) << ": " << count << '\n';
    // A bench is named by its host, as the record holds it.
    for (const auto& [bench, count] : summary.benches) {
        out << "bench " << OutsideText::visible(bench) << ": " << count;
        const auto last = summary.last.find(bench);
        if (last != summary.last.end())
            out << ", last " << OutsideText::visible(last->second.serialNumber) << " at " << TimeOption::shown(last->second.time);
        out << '\n';
    }
    for (const auto& [model, count] : summary.models)
        out << "model " << OutsideText::visible(model) << ": " << count << '\n';
}

// Checks run in this order: parse, help, stray arguments, --since, and only then the record, so a
// usage error never touches the record.
int summary(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Counts the roll-outs' events in the record: by result, by bench (host) and by model, with\n"
        "each bench's last router and its time (UTC). On a team's record (--record postgresql://...)\n"
        "that is every bench's progress.\n"
        "Exit status: 0 success, 1 the record could not be read, 2 usage or nothing recorded.");
    parser.addHelpOption();
    parser.addOptions({
        {"json", "One JSON object: since, events, routers, results, benches (events, lastSerial, lastTime), "
                 "models."},
        {"since", "Only events from TIME on (2026-12-16, 2026-12-16T10:42; local time, or UTC with a final Z).",
         "TIME"},
    });
    RecordOption::add(parser);
    if (!parser.parse(arguments)) {
        Say::problem(QString("%1 (try --help)").arg(parser.errorText()));
        return ExitStatus::usage;
    }
    if (parser.isSet("help")) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return ExitStatus::success;
    }
    // The subcommand's name sits where QCommandLineParser expects the application name and is
    // skipped, so any positional argument here is extra.
    if (!parser.positionalArguments().isEmpty()) {
        Say::problem(QString("takes no arguments but its options (try --help)"));
        return ExitStatus::usage;
    }
    QDateTime since;
    if (parser.isSet("since")) {
        // An unparsable TIME gives an invalid QDateTime, which is refused with the option's rule.
        since = TimeOption::parse(parser.value("since"));
        if (!since.isValid()) {
            Say::problem(QString("%1").arg(TimeOption::rule("since")));
            return ExitStatus::usage;
        }
    }
    int exitStatus = 0;
    // openForReading has already said the problem and set the status to return, which is 0 when
    // the default record does not exist yet.
    const auto record = RecordOption::openForReading(parser, exitStatus);
    if (!record)
        return exitStatus;
    // An empty result means reading failed; the reason is taken from the record's problem.
    const auto counted = record->summary(since);
    if (!counted) {
        Say::problem(QString("%1").arg(record->problem().text()));
        return ExitStatus::connectionFailed;
    }
    printSummary(*counted, since, parser.isSet("json"));
    return ExitStatus::success;
}

int send(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Sends the results that wait on this bench (in its own record) for the team's record named by\n"
        "--record, oldest first, and says how many went and how many still wait.\n"
        "Exit status: 0 nothing waits any more, 1 results still wait, 2 usage.");
    parser.addHelpOption();
    RecordOption::add(parser);
    if (!parser.parse(arguments)) {
        Say::problem(QString("%1 (try --help)").arg(parser.errorText()));
        return ExitStatus::usage;
    }
    if (parser.isSet("help")) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return ExitStatus::success;
    }
    std::optional<RecordLocation> where;
    // False means a usage message was already said. An empty where means --no-record.
    if (!RecordOption::location(parser, where))
        return ExitStatus::usage;
    // Results wait only in the outbox kept beside a server record, so a file record or --no-record
    // has nothing to send.
    if (!where || !where->isServer()) {
        Say::problem(QString("results wait only for a team's record; give it with --record postgresql://..."));
        return ExitStatus::usage;
    }
    int exitStatus = 0;
    const auto recorder = RecordOption::open(parser, RecordOption::Need::Optional, exitStatus);
    // With Need::Optional a failed open leaves the status at success, so that case is turned into
    // connectionFailed here.
    if (!recorder)
        return exitStatus == ExitStatus::success ? ExitStatus::connectionFailed : exitStatus;
    const int before = recorder->waiting();
    const bool all = recorder->deliver();
    const int after = recorder->waiting();
    // A negative waiting count is shown as 0. For example, before 5 and after 2 print "3 sent, 2
    // waiting"; after -1 prints "0 sent, 0 waiting".
    Say::line(QString("%1 sent, %2 waiting").arg(before < 0 || after < 0 ? 0 : before - after).arg(after < 0 ? 0 : after));
    // A problem is printed only when delivery stopped short, something still waits, and the
    // recorder has a reason to give.
    if (!all && after != 0 && !recorder->problem().isEmpty())
        Say::problem(recorder->problem().text());
    // Success needs a waiting count of exactly 0, so an unknown count (-1) also gives status 1.
    return after == 0 ? ExitStatus::success : ExitStatus::connectionFailed;
}

} // namespace

int RecordCommand::run(const QStringList& arguments)
{
    const QString subcommand = arguments.value(1);
    if (subcommand == "summary" || subcommand == "send")
        Say::setCommand(QStringLiteral("record ") + subcommand);
    if (subcommand == "summary")
        return summary(arguments.mid(1));
    if (subcommand == "send")
        return send(arguments.mid(1));
    Say::problem(QString("give summary or send (kesp-cli record summary --help)"));
    return ExitStatus::usage;
}
