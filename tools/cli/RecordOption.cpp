#include "RecordOption.h"

#include "ExitStatus.h"
#include "Say.h"

#include <QCommandLineParser>

void RecordOption::add(QCommandLineParser& parser)
{
    parser.addOptions({
        {"record", QString("Record in FILE (SQLite) or in the PostgreSQL database of a postgresql:// URI (libpq's "
                           "form; give the password by PGPASSWORD or ~/.pgpass rather than in the URI) instead of "
                           "%1.")
                       .arg(RecordLocation::defaultFile().display()),
         "FILE|URI"},
        {"no-record", "Record nothing."},
    });
}

bool RecordOption::location(const QCommandLineParser& parser, const char* command,
                            std::optional<RecordLocation>& location)
{
    location.reset();
    if (parser.isSet("no-record")) {
        if (parser.isSet("record")) {
            say(QString("kesp-cli %1: --record and --no-record exclude each other").arg(command));
            return false;
        }
        return true;
    }
    if (!parser.isSet("record")) {
        location = RecordLocation::defaultFile();
        return true;
    }
    QString why;
    RecordLocation given = RecordLocation::parse(parser.value("record"), why);
    if (given.kind() == RecordLocation::Kind::None) {
        say(QString("kesp-cli %1: --record %2").arg(command, why));
        return false;
    }
    location = std::move(given);
    return true;
}

std::unique_ptr<RouterRecord> RecordOption::open(const QCommandLineParser& parser, const char* command, Need need,
                                                 int& exitStatus)
{
    exitStatus = ExitStatus::success;
    std::optional<RecordLocation> where;
    if (!location(parser, command, where)) {
        exitStatus = ExitStatus::usage;
        return nullptr;
    }
    if (!where)
        return nullptr;
    RecordProblem problem;
    auto record = RouterRecord::open(*where, RouterRecord::Access::Write, problem);
    if (record)
        return record;
    if (need == Need::Required) {
        say(QString("kesp-cli %1: %2; a roll-out needs its record, so nothing was changed")
                .arg(command, problem.text()));
        exitStatus = ExitStatus::usage;
        return nullptr;
    }
    say(QString("kesp-cli %1: %2").arg(command, problem.text(RecordProblem::Consequence::GoingOn)));
    return nullptr;
}

std::unique_ptr<RouterRecord> RecordOption::openForReading(const QCommandLineParser& parser, const char* command,
                                                           int& exitStatus)
{
    exitStatus = ExitStatus::usage;
    std::optional<RecordLocation> where;
    if (!location(parser, command, where))
        return nullptr;
    if (!where) {
        say(QString("kesp-cli %1: --no-record leaves nothing to read").arg(command));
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
    say(QString("kesp-cli %1: %2").arg(command, problem.text()));
    return nullptr;
}
