#pragma once

#include "RecordClaim.h"
#include "RecordEvent.h"
#include "RecordLocation.h"
#include "RecordProblem.h"

#include <model/ConfigurationMap.h>
#include <model/RolloutReport.h>

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

// The record of routers: every router seen (serial number, model, first and last seen,
// its certificate) and every event done to one, in one database behind Qt SQL. A SQLite
// file (one bench) and a PostgreSQL database (a team) are two connections to one schema,
// not two implementations: where the two SQL dialects differ (an identity column, how a
// write transaction begins, the server's clock) is said in one place each.
//
// Each event is one transaction, so a crash mid-event leaves the record as it was. A
// SQLite record runs in WAL mode with a busy timeout: the window and kesp-cli, or two
// roll-outs, write at once and lose nothing.
//
// Every call that fails returns false (or nothing) and leaves the reason in problem();
// the caller goes on without recording and says so.
class RouterRecord
{
public:
    enum class Access {
        Write,  // creates the file (0600, in a folder made 0700) and the schema when new
        Read,   // history and summaries: creates nothing, a missing file is Missing
    };

    // The schema this program writes. A record with a higher version is refused and
    // left as it is; a lower one would be brought up to this one in one transaction.
    static constexpr int schemaVersion = 1;
    // "A few seconds": how long a SQLite record may be locked by another program before
    // it counts as locked. Another writer of this program holds it for milliseconds.
    static constexpr std::chrono::milliseconds defaultBusyTimeout{5000};
    // How long a roll-out's claim holds while its bench is silent (--claim-timeout).
    static constexpr std::chrono::minutes defaultClaimTimeout{10};

    // Nothing, with the reason in problem, when the record cannot be used.
    static std::unique_ptr<RouterRecord> open(const RecordLocation& location, Access access, RecordProblem& problem,
                                              std::chrono::milliseconds busyTimeout = defaultBusyTimeout);
    ~RouterRecord();
    RouterRecord(const RouterRecord&) = delete;
    RouterRecord& operator=(const RouterRecord&) = delete;

    const RecordLocation& location() const { return location_; }
    // Why the last call failed.
    const RecordProblem& problem() const { return problem_; }
    // A server's record: connects anew after the server went away (Unreachable); false
    // with problem() while it still does not answer.
    bool reconnect();

    // --- Routers and their certificates -------------------------------------------------

    struct KnownCertificate
    {
        QString fingerprint; // SHA-256, as the link reports it
        QDateTime firstSeen; // UTC
    };

    // The router was seen now: adds it or moves its last-seen time (and its model).
    bool noteRouter(const QString& serialNumber, const QString& model);
    // The certificate remembered for the router. Nothing when none is, and also on a
    // failure (then problem() says why and the certificate was not checked).
    std::optional<KnownCertificate> knownCertificate(const QString& serialNumber);
    // Remembers this certificate for the router, first seen now (replacing another one
    // only when the user took the new one).
    bool rememberCertificate(const QString& serialNumber, const QString& fingerprint);

    // --- Events -----------------------------------------------------------------------

    // Records the event in one transaction (the router noted with it) and fills in what
    // the record gives: id, uid, time, workstation, process. An event whose uid is
    // recorded already (sent again from an outbox) is not recorded twice.
    bool append(RecordEvent& event);
    // Many events in one transaction, for filling a record at once (a generator, an
    // import); the workflow records one event per transaction with append().
    bool appendAll(std::vector<RecordEvent>& events);

    struct Filter
    {
        QString serialNumber;                       // empty: every router
        QDateTime since;                            // invalid: from the start
        std::optional<RecordEvent::Action> action;  // nothing: every action
        int limit = 0;                              // 0: no limit
    };
    // Newest first, without their configurations; each is handed to take as it is read.
    bool events(const Filter& filter, const std::function<void(const RecordEvent&)>& take);
    // The same, gathered.
    std::optional<std::vector<RecordEvent>> events(const Filter& filter);
    // One event with its configurations; nothing when there is none with this id
    // (problem() is then empty) or on a failure.
    std::optional<RecordEvent> event(qint64 id);
    // The configuration of the router's newest event that recorded one, and that event;
    // nothing when none did.
    std::optional<RecordEvent> latestConfiguration(const QString& serialNumber);
    // The roll-out's events since then, oldest first, as report rows.
    bool reportRows(const QDateTime& since, const std::function<void(const RolloutReport::Row&)>& take);

    // A time as the record holds it: UTC, ISO 8601 with milliseconds, so that text order
    // is time order in both databases.
    static QString timeText(const QDateTime& time);

    struct Summary
    {
        struct Last
        {
            QString serialNumber;
            QDateTime time;
        };
        int events = 0;
        int routers = 0;
        std::map<QString, int> results;
        std::map<QString, int> benches;   // by workstation (host name)
        std::map<QString, int> models;
        std::map<QString, Last> last;     // each workstation's newest
    };
    // The roll-outs' events since then (invalid: all), counted.
    std::optional<Summary> summary(const QDateTime& since);

    // --- Claims: one serial, one bench ----------------------------------------------------

    // Claims the serial for this bench (this host and process) in one statement. Taken
    // when nobody holds it, when its holder has been silent longer than timeout, when
    // this bench holds it already, or when an earlier claim ended without the router
    // configured or unchanged; with again also when it ended so. Never while another
    // bench holds it. Times are the database's own clock, the same for every bench.
    RecordClaim claim(const QString& serialNumber, std::chrono::milliseconds timeout, bool again);
    // Gives up the bench's claim without a result (the router left mid-way): anyone may
    // take it now.
    bool release(const QString& serialNumber);
    // Records the router's event and ends the bench's claim on it with the event's
    // result, in one transaction. A claim another bench took over meanwhile stays theirs.
    bool finish(RecordEvent& event);

    // --- The outbox: what waits here for another record (Recorder) ------------------------

    struct Queued
    {
        qint64 id = 0;
        RecordEvent event;
        bool finishesClaim = false;
    };
    // Keeps the event (uid, time and bench fixed now, the secrets left out) for the record
    // named destination (RecordLocation::destination()).
    bool enqueue(const QString& destination, RecordEvent& event, bool finishesClaim);
    // Oldest first.
    std::optional<std::vector<Queued>> queued(const QString& destination);
    bool dequeue(qint64 id);
    // -1 on a failure.
    int queuedCount(const QString& destination);

    // This bench: the host's name and this process.
    static QString workstation();
    static qint64 process();

private:
    RouterRecord(RecordLocation location, std::chrono::milliseconds busyTimeout);

    bool openFile(Access access);
    bool openServer();
    bool prepareSchema(Access access);
    // Whether the schema is there (present), and false when the record is not one this
    // program may use.
    bool inspectSchema(Access access, bool& present);
    bool createSchema();

    bool isServer() const { return location_.isServer(); }
    // How each dialect writes a thing the other writes differently.
    QString identityColumn() const;
    // The database's clock in milliseconds since 1970.
    QString nowMilliseconds() const;

    // Runs a statement; false with problem() set, the transaction rolled back.
    bool run(QSqlQuery& query);
    bool run(const QString& statement);
    bool begin();
    bool commit();
    void rollback();
    QString driverWords(const QString& text) const;
    bool fail(const QSqlError& error);
    bool fail(RecordProblem problem);

    bool note(const QString& serialNumber, const QString& model, const QString& time);
    bool insertEvent(RecordEvent& event);
    bool endClaim(const RecordEvent& event);
    static void complete(RecordEvent& event);
    static RecordEvent eventFrom(const QSqlQuery& query);

    RecordLocation location_;
    std::chrono::milliseconds busyTimeout_;
    QString connection_;
    // Behind a pointer so that users of the record need nothing of Qt SQL.
    std::unique_ptr<QSqlDatabase> database_;
    RecordProblem problem_;
    bool inTransaction_ = false;
};
