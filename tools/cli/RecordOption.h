#pragma once

#include <session/RecordLocation.h>
#include <session/Recorder.h>
#include <session/RouterRecord.h>

#include <chrono>
#include <memory>
#include <optional>

class QCommandLineParser;

// The record options every kesp-cli command takes: --record FILE|URI (a SQLite file or a
// postgresql:// URI; the default file is RecordLocation::defaultFile()) and --no-record.
// A command adds them with add() and opens its recorder with open() once its own options
// are judged and before it connects; a roll-out adds --claim-timeout too.
class RecordOption
{
public:
    static void add(QCommandLineParser& parser);
    // --claim-timeout SECONDS, for commands that claim routers (a roll-out).
    static void addClaimTimeout(QCommandLineParser& parser);

    // The record the options name; nothing with --no-record. False after a usage
    // message naming the option (the URI masked).
    static bool location(const QCommandLineParser& parser,
                         std::optional<RecordLocation>& location);
    // --claim-timeout's value (RouterRecord::defaultClaimTimeout when not given); nothing
    // after a usage message.
    static std::optional<std::chrono::milliseconds> claimTimeout(const QCommandLineParser& parser);

    enum class Need {
        Optional,  // a command's record: a problem is said and the command goes on without
        Required,  // a roll-out's: a problem ends it with exit status 2
    };
    // What the command records through, or nothing: with --no-record, or after a problem
    // was said ("kesp-cli CMD: record ...; going on without recording"). For a server's
    // record, the default file is the bench's outbox, where results wait while the server
    // does not answer; a server that does not answer now is said once and is no reason
    // to stop. exitStatus is set when the command must end (a usage error, or a Required
    // record that cannot be used).
    static std::unique_ptr<Recorder> open(const QCommandLineParser& parser, Need need,
                                          int& exitStatus);
    // The record to read (history, summaries), or nothing with exitStatus set: 2 for a
    // usage error or a record that cannot be read, 0 when nothing has been recorded in
    // the default record yet (said on stderr).
    static std::unique_ptr<RouterRecord> openForReading(const QCommandLineParser& parser,
                                                        int& exitStatus);
};
