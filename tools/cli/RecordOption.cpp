/*
 * Defines the record options the commands share and turns them into an opened record. add and
 * addClaimTimeout put options on a parser before it parses. location, called after parsing, turns
 * --record and --no-record into an optional RecordLocation. open (a Recorder with its outbox) and
 * openForReading (a read-only RouterRecord) both start from location and say every problem on
 * stderr through Say, reporting through exitStatus whether the command must end.
 */
#include "RecordOption.h"

#include "ExitStatus.h"
#include "Say.h"
#include "SecondsOption.h"

#include <QCommandLineParser>

void RecordOption::add(QCommandLineParser& parser)
{
    // The help text names the default file as it is displayed, so --help shows where records go
    // without --record.
    parser.addOptions({
        {"record", QString("Record in FILE (SQLite) or in the PostgreSQL database of a postgresql:// URI (libpq's "
                           "form; give the password by PGPASSWORD or ~/.pgpass rather than in the URI) instead of "
                           "%1.")
                       .arg(RecordLocation::defaultFile().display()),
         "FILE|URI"},
        {"no-record", "Record nothing."},
    });
}

void RecordOption::addClaimTimeout(QCommandLineParser& parser)
{
    // The default is cut to whole seconds and used for both the help text and the option's default
    // value, so claimTimeout gives it back when the option is absent.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(RouterRecord::defaultClaimTimeout).count();
    parser.addOption({"claim-timeout",
                      QString("A router another bench claimed is taken here once that bench has been silent for "
                              "SECONDS (default %1: a bench that vanished).")
                          .arg(seconds),
                      "SECONDS", QString::number(seconds)});
}

std::optional<std::chrono::milliseconds> RecordOption::claimTimeout(const QCommandLineParser& parser)
{
    const auto timeout = SecondsOption::parse(parser.value("claim-timeout"));
    // An unparsable value is said with the option's rule, and the empty result goes to the caller.
    if (!timeout)
        Say::problem(SecondsOption::rule("claim-timeout"));
    return timeout;
}

bool RecordOption::location(const QCommandLineParser& parser,
                            std::optional<RecordLocation>& location)
{
    // Reset first, so a false return or --no-record always leaves location empty.
    location.reset();
    if (parser.isSet("no-record")) {
        if (parser.isSet("record")) {
            Say::problem(QString("--record and --no-record exclude each other"));
            return false;
        }
        return true;
    }
    if (!parser.isSet("record")) {
        // With neither option given, the default file is used.
        location = RecordLocation::defaultFile();
        return true;
    }
    QString why;
    RecordLocation given = RecordLocation::parse(parser.value("record"), why);
    // Kind::None is how parse refuses a location; why holds the reason.
    if (given.kind() == RecordLocation::Kind::None) {
        Say::problem(QString("--record %1").arg(why));
        return false;
    }
    location = std::move(given);
    return true;
}

std::unique_ptr<Recorder> RecordOption::open(const QCommandLineParser& parser, Need need,
                                             int& exitStatus)
{
    // Set to success first, so a null return with success means either --no-record or an Optional
    // record that failed, and the command goes on.
    exitStatus = ExitStatus::success;
    std::optional<RecordLocation> where;
    if (!location(parser, where)) {
        exitStatus = ExitStatus::usage;
        return nullptr;
    }
    if (!where)
        return nullptr;
    RecordProblem problem;
    RecordProblem outboxProblem;
    auto recorder = Recorder::openWithOutbox(*where, problem, outboxProblem);
    // An outbox problem is said even when the recorder opened, because results could not wait
    // locally.
    if (!outboxProblem.isEmpty())
        Say::problem(QString("%1; results the server cannot take when it does not answer cannot wait here")
                         .arg(outboxProblem.text()));
    if (!recorder) {
        // A Required record ends the command with usage status after saying that nothing was
        // changed.
        if (need == Need::Required) {
            Say::problem(QString("%1; a roll-out needs its record, so nothing was changed")
                    .arg(problem.text()));
            exitStatus = ExitStatus::usage;
            return nullptr;
        }
        Say::problem(problem.text(RecordProblem::Consequence::GoingOn));
        return nullptr;
    }
    // A server that does not answer is said once and its recorder is still returned; results then
    // wait in the outbox.
    if (!recorder->answering())
        Say::problem(QString("%1; results wait in %2 until it answers")
                .arg(recorder->problem().text(), recorder->outbox()->location().display()));
    return recorder;
}

std::unique_ptr<RouterRecord> RecordOption::openForReading(const QCommandLineParser& parser,
                                                           int& exitStatus)
{
    // Starts at usage, so every null return ends with 2 except a missing default record, which is
    // changed to 0 below.
    exitStatus = ExitStatus::usage;
    std::optional<RecordLocation> where;
    if (!location(parser, where))
        return nullptr;
    if (!where) {
        Say::problem(QString("--no-record leaves nothing to read"));
        return nullptr;
    }
    RecordProblem problem;
    auto record = RouterRecord::open(*where, RouterRecord::Access::Read, problem);
    if (record)
        return record;
    // Nothing recorded yet where the program records by default is no error; a file the
    // user named that is not there may well be a typing error.
    if (problem.kind() == RecordProblem::Kind::Missing && !parser.isSet("record"))
        exitStatus = ExitStatus::success;
    Say::problem(problem.text());
    return nullptr;
}
