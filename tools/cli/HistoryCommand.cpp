/*
 * Lists, shows, compares and exports what the router record holds. run parses and cross-checks the
 * options: at most one of --show, --diff and --csv, --before only with --show, and positional
 * counts that depend on the mode. It then opens the record for reading and hands it, with the
 * parser, to a History object whose methods write to stdout. Text from the record passes through
 * OutsideText before printing. History keeps the status of its last failed lookup in exitStatus_,
 * so callers of eventNamed can return it. Exit 1 means the record could not be read; 2 means a
 * usage problem or nothing found.
 */
#include "HistoryCommand.h"

#include "ExitStatus.h"
#include "RecordOption.h"
#include "Say.h"
#include "TimeOption.h"

#include <model/CsvTable.h>
#include <model/OutsideText.h>
#include <model/RolloutReport.h>
#include <session/RouterRecord.h>

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr int defaultLimit = 50;


// Text the program wrote into the record (a reason, key names), which holds what a
// router said already made visible: as it is, so that its escapes are not escaped again,
// unless a record written by something else put hidden characters in it.
QString composedText(const QString& text)
{
    // Tested per code point rather than per UTF-16 unit, so characters outside the Basic
    // Multilingual Plane are checked whole.
    const QVector<uint> codePoints = text.toUcs4();
    const bool hidden = std::any_of(codePoints.begin(), codePoints.end(),
                                    [](uint c) { return OutsideText::isHidden(char32_t(c)); });
    // A single hidden character sends the whole text through visible; text without one is returned
    // unchanged.
    return hidden ? OutsideText::visible(text) : text;
}

// "41  2026-12-16T10:42:05Z  RO0007  rollout  failed (the router ...)  dhcp.lan.start, network.lan.ipaddr".
// The record holds what routers said of themselves; it is made visible like all such text.
QString eventLine(const RecordEvent& event)
{
    // An empty serial number prints as "-", so that column is never blank.
    QString line = QString("%1  %2  %3  %4  %5")
                       .arg(event.id)
                       .arg(TimeOption::shown(event.time),
                            event.serialNumber.isEmpty() ? QString("-") : OutsideText::visible(event.serialNumber),
                            RecordEvent::actionName(event.action), RolloutReport::resultName(event.result));
    if (!event.reason.isEmpty())
        line += QString(" (%1)").arg(composedText(event.reason));
    if (!event.keysWritten.isEmpty())
        line += QString("  ") + composedText(event.keysWritten.join(", "));
    return line;
}

QByteArray jsonLine(const QJsonObject& object)
{
    return OutsideText::jsonSafe(QJsonDocument(object).toJson(QJsonDocument::Compact)) + '\n';
}

class History
{
public:
    History(const QCommandLineParser& parser, RouterRecord& record) : parser_(parser), record_(record) {}

    int list(const QString& serial, const QDateTime& since, int limit)
    {
        QTextStream out(stdout);
        const bool json = parser_.isSet("json");
        // No upper time bound is given, and limit goes as given, 0 included, which the help calls
        // all events. Lines are printed inside the callback, so those written before a read
        // failure stay on stdout.
        const bool read = record_.events({serial, since, std::nullopt, limit}, [&](const RecordEvent& event) {
            if (json)
                out << jsonLine(event.toJson(false));
            else
                out << eventLine(event) << '\n';
        });
        out.flush();
        // events returns false when the record could not be read; failed then prints the record's
        // problem and yields status 1.
        return read ? ExitStatus::success : failed();
    }

    int show(const QString& serial)
    {
        // When eventNamed returns nothing, it has already printed its message and set exitStatus_.
        const auto event = eventNamed(parser_.value("show"), serial, "show");
        if (!event)
            return exitStatus_;
        const bool before = parser_.isSet("before");
        // --before picks the configuration read before the event wrote; otherwise configuration()
        // supplies the one held when the event ended, as the help says.
        const auto& configuration = before ? event->before : event->configuration();
        if (!configuration) {
            Say::problem(QString("event %1 recorded no configuration%2")
                    .arg(event->id)
                    .arg(before ? " before it wrote" : ""));
            return ExitStatus::usage;
        }
        QTextStream out(stdout);
        // Values are inserted raw; jsonLine runs the finished object through jsonSafe once.
        if (parser_.isSet("json")) {
            QJsonObject object;
            for (auto pair = configuration->cbegin(); pair != configuration->cend(); ++pair)
                object.insert(pair.key(), pair.value());
            out << jsonLine(object);
            return ExitStatus::success;
        }
        // Keys and values both pass through visible, since both are text a router held.
        for (auto pair = configuration->cbegin(); pair != configuration->cend(); ++pair)
            out << OutsideText::visible(pair.key()) << '=' << OutsideText::visible(pair.value()) << '\n';
        return ExitStatus::success;
    }

    // Key by key, as apply --dry-run prints: "key: from -> to".
    int diff(const QString& serial, const QString& secondId)
    {
        const auto from = eventNamed(parser_.value("diff"), serial, "diff");
        if (!from)
            return exitStatus_;
        std::optional<RecordEvent> to;
        if (!secondId.isEmpty()) {
            to = eventNamed(secondId, serial, "diff");
            if (!to)
                return exitStatus_;
        } else {
            // Without ID2 the second side is the router's latest recorded configuration. Finding
            // none is a usage problem unless the record reports a problem, which makes it a read
            // failure.
            to = record_.latestConfiguration(serial);
            if (!to)
                return record_.problem().isEmpty() ? missing(serial) : failed();
        }
        // Both sides are checked before the heading is printed, so a missing configuration
        // produces only the message.
        for (const RecordEvent* event : std::initializer_list<const RecordEvent*>{&*from, &*to}) {
            if (!event->configuration()) {
                Say::problem(QString("event %1 recorded no configuration").arg(event->id));
                return ExitStatus::usage;
            }
        }
        // The %7 slot carries the extra phrase only when no ID2 was given, telling the reader
        // where the second side came from.
        Say::line(QString("event %1 (%2, %3) -> event %4 (%5, %6%7)")
                .arg(from->id)
                .arg(TimeOption::shown(from->time), RecordEvent::actionName(from->action))
                .arg(to->id)
                .arg(TimeOption::shown(to->time), RecordEvent::actionName(to->action),
                     secondId.isEmpty() ? QString(", the router's latest recorded configuration") : QString()));
        printDifferences(*from->configuration(), *to->configuration());
        return ExitStatus::success;
    }

    int csv(const QDateTime& since)
    {
        QTextStream out(stdout);
        out << CsvTable::record(RolloutReport::columns());
        const bool read = record_.reportRows(since, [&](RolloutReport::Row row) {
            row.reason = composedText(row.reason);
            row.keysWritten = composedText(row.keysWritten.join(' ')).split(' ');
            out << RolloutReport::line(row);
        });
        out.flush();
        return read ? ExitStatus::success : failed();
    }

private:
    void printDifferences(const ConfigurationMap& from, const ConfigurationMap& to)
    {
        // The union of both maps' keys is sorted and then deduplicated, so each key is compared
        // once, in sorted order.
        QStringList keys = from.keys() + to.keys();
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        QTextStream out(stdout);
        const bool json = parser_.isSet("json");
        const auto shown = [](const ConfigurationMap& configuration, const QString& key) {
            return configuration.contains(key) ? OutsideText::visible(configuration.value(key))
                                               : QString("(not recorded)");
        };
        // A key absent on one side becomes JSON null, which keeps it apart from a recorded empty
        // string.
        const auto jsonValue = [](const ConfigurationMap& configuration, const QString& key) {
            return configuration.contains(key) ? QJsonValue(configuration.value(key)) : QJsonValue(QJsonValue::Null);
        };
        for (const QString& key : keys) {
            // A key is skipped only if it is present on both sides or on neither, with equal
            // values. The contains test is needed because value() of a missing key returns an
            // empty string. For example, "x" absent in from and x="" in to is printed as "(not
            // recorded) -> ".
            if (from.contains(key) == to.contains(key) && from.value(key) == to.value(key))
                continue;
            if (json)
                out << jsonLine({{"key", key}, {"from", jsonValue(from, key)}, {"to", jsonValue(to, key)}});
            else
                out << OutsideText::visible(key) << ": " << shown(from, key) << " -> " << shown(to, key) << '\n';
        }
    }

    // The event the option names, which must be the router's; nothing after a message.
    std::optional<RecordEvent> eventNamed(const QString& text, const QString& serial, const char* option)
    {
        // Reset to usage first, so every refusal here returns 2 unless failed() raises the status
        // to 1.
        exitStatus_ = ExitStatus::usage;
        bool ok = false;
        // toLongLong rejects empty or partly numeric text such as "4a"; ids below 1, such as "0"
        // or "-3", are refused too.
        const qint64 id = text.toLongLong(&ok);
        if (!ok || id < 1) {
            Say::problem(QString("--%1 takes the number of an event, as history lists it").arg(option));
            return std::nullopt;
        }
        auto event = record_.event(id);
        if (!event) {
            // A missing event with a record problem is a read failure (status 1); without a
            // problem the id simply does not exist (status 2).
            if (!record_.problem().isEmpty()) {
                failed();
                return std::nullopt;
            }
            Say::problem(QString("%1 holds no event %2").arg(record_.location().display(), QString::number(id)));
            return std::nullopt;
        }
        // An event of another router is refused, so --show and --diff print only events of the
        // serial number given.
        if (event->serialNumber != serial) {
            Say::problem(QString("event %1 is of router %2, not of %3")
                    .arg(id)
                    .arg(OutsideText::visible(event->serialNumber), OutsideText::visible(serial)));
            return std::nullopt;
        }
        return event;
    }

    int missing(const QString& serial)
    {
        Say::problem(QString("no configuration of %1 is recorded").arg(OutsideText::visible(serial)));
        return ExitStatus::usage;
    }

    int failed()
    {
        Say::problem(QString("%1").arg(record_.problem().text()));
        // Stored as well as returned, so a caller of eventNamed that only sees nullopt still
        // returns 1.
        exitStatus_ = ExitStatus::connectionFailed;
        return exitStatus_;
    }

    const QCommandLineParser& parser_;
    RouterRecord& record_;
    // Starts at usage; only failed() changes it to connectionFailed.
    int exitStatus_ = ExitStatus::usage;
};

} // namespace

int HistoryCommand::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Lists what the record holds, newest first, one event a line: its number, time (UTC), serial\n"
        "number, action, result (and why), and the keys written. --show prints the configuration an\n"
        "event recorded, --diff compares two of a router's configurations key by key, --csv writes\n"
        "the roll-outs' events as the rows of a roll-out report. The record never holds a secret.\n"
        "Exit status: 0 success, 1 the record could not be read, 2 usage or nothing such recorded.");
    parser.addHelpOption();
    parser.addOptions({
        {"json", "One JSON object per event and line (with --show: the configuration as one object; with "
                 "--diff: one object per key)."},
        {"limit", QString("At most N events (default %1; 0 for all).").arg(defaultLimit), "N",
         QString::number(defaultLimit)},
        {"since", "Only events from TIME on (2026-12-16, 2026-12-16T10:42; local time, or UTC with a final Z).",
         "TIME"},
        {"show", "Print the configuration event ID recorded: as the router held it when the event ended.", "ID"},
        {"before", "With --show: the configuration read before the event wrote."},
        {"diff", "Compare the configuration event ID recorded with event ID2's, or with the router's latest "
                 "recorded configuration.", "ID"},
        {"csv", "Write the roll-outs' events (since --since) as roll-out report rows, with the report's header."},
    });
    RecordOption::add(parser);
    parser.addPositionalArgument("SERIAL", "Only this router's events; needed with --show and --diff.", "[SERIAL]");
    parser.addPositionalArgument("ID2", "With --diff: the second event.", "[ID2]");
    if (!parser.parse(arguments)) {
        Say::problem(QString("%1 (try --help)").arg(parser.errorText()));
        return ExitStatus::usage;
    }
    if (parser.isSet("help")) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return ExitStatus::success;
    }

    // Counts the mode flags that are set; for example, --show 3 --csv gives 2 and is refused.
    const int modes = int(parser.isSet("show")) + int(parser.isSet("diff")) + int(parser.isSet("csv"));
    if (modes > 1) {
        Say::problem(QString("--show, --diff and --csv go one at a time"));
        return ExitStatus::usage;
    }
    if (parser.isSet("before") && !parser.isSet("show")) {
        Say::problem(QString("--before goes with --show"));
        return ExitStatus::usage;
    }
    const QStringList positional = parser.positionalArguments();
    // Positionals allowed: --diff takes SERIAL and ID2, --csv none, and every other mode SERIAL
    // only.
    const int allowed = parser.isSet("diff") ? 2 : parser.isSet("csv") ? 0 : 1;
    if (positional.size() > allowed) {
        Say::problem(parser.isSet("csv") ? QString("--csv covers every router; give no serial number")
                                : QString("too many arguments (try --help)"));
        return ExitStatus::usage;
    }
    if ((parser.isSet("show") || parser.isSet("diff")) && positional.isEmpty()) {
        Say::problem(QString("give the router's serial number with --%1 (history SERIAL --%1 ID)")
                .arg(parser.isSet("show") ? "show" : "diff"));
        return ExitStatus::usage;
    }
    QDateTime since;
    if (parser.isSet("since")) {
        // An invalid QDateTime from TimeOption::parse means the text was not accepted. Without
        // --since, since stays default-constructed and is passed on as it is.
        since = TimeOption::parse(parser.value("since"));
        if (!since.isValid()) {
            Say::problem(QString("%1").arg(TimeOption::rule("since")));
            return ExitStatus::usage;
        }
    }
    bool ok = false;
    // Without --limit, the option's default "50" is parsed here. Negative values are refused; 0 is
    // allowed.
    const int limit = parser.value("limit").toInt(&ok);
    if (!ok || limit < 0) {
        Say::problem(QString("--limit takes a number of events, 0 for all"));
        return ExitStatus::usage;
    }

    int exitStatus = 0;
    // When openForReading returns nothing, it has left the status to return in exitStatus.
    const auto record = RecordOption::openForReading(parser, exitStatus);
    if (!record)
        return exitStatus;
    History history(parser, *record);
    // value(0) and value(1) yield empty strings when those arguments were not given.
    const QString serial = positional.value(0);
    if (parser.isSet("show"))
        return history.show(serial);
    if (parser.isSet("diff"))
        return history.diff(serial, positional.value(1));
    if (parser.isSet("csv"))
        return history.csv(since);
    // Listing is the mode used when none of --show, --diff and --csv is set.
    return history.list(serial, since, limit);
}
