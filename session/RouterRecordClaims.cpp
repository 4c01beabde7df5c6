// RouterRecord: claims on serial numbers, so that benches sharing a record configure each
// router once, and the outbox, where what a team's record could not take waits on the
// bench.
#include "RouterRecord.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>

namespace {

// The one state that means a bench is still at work on the serial; every other state in the claims
// table says how a claim ended, either released here or a result name written by endClaim.
const QLatin1String working("working");
const QLatin1String released("released");

// Turns a millisecond count from the claims table, taken from the database's clock, into a UTC
// time. The two branches differ only in how the Qt version in use names UTC.
QDateTime fromMilliseconds(const QVariant& value)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), QTimeZone::UTC);
#else
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC);
#endif
}

} // namespace

// Returns SQL text, not a number, so the database computes the time inside the statement. For
// SQLite, a julianday of 2440588.5 gives (2440588.5 − 2440587.5) × 86400000 = 86400000, one day
// after 1970. For PostgreSQL, clock_timestamp() gives the time at evaluation, not at the start of
// the transaction.
QString RouterRecord::nowMilliseconds() const
{
    return isServer() ? QStringLiteral("CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000 AS BIGINT)")
                      : QStringLiteral("CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)");
}

RecordClaim RouterRecord::claim(const QString& serialNumber, std::chrono::milliseconds timeout, bool again)
{
    problem_ = {};
    RecordClaim outcome;
    outcome.serialNumber = serialNumber;
    // One statement decides, however many benches ask at once: the row is locked while it
    // is judged, and a bench that lost the race sees the winner's row.
    QSqlQuery take(*database_);
    // The ON CONFLICT update runs only when its WHERE holds, and RETURNING yields a row only for
    // an insert or an update. So a missing row means passed over. With a timeout of 600000 and a
    // claim at 1000000, a bench asking at 1700000 takes it, since 1000000 < 1100000. A released
    // claim is taken at once. A configured or unchanged one is taken only with again.
    take.prepare(QStringLiteral(
        "INSERT INTO claims (serial_number, workstation, process, claimed_ms, state) "
        "VALUES (:serial, :workstation, :process, %1, 'working') "
        "ON CONFLICT (serial_number) DO UPDATE SET workstation = excluded.workstation, process = excluded.process, "
        "claimed_ms = excluded.claimed_ms, state = 'working', finished_ms = NULL "
        "WHERE (claims.state = 'working' AND claims.workstation = excluded.workstation "
        "AND claims.process = excluded.process) "
        "OR (claims.state = 'working' AND claims.claimed_ms < excluded.claimed_ms - :timeout) "
        "OR claims.state NOT IN ('working', 'configured', 'unchanged') "
        "OR (:again = 1 AND claims.state <> 'working') "
        "RETURNING claimed_ms")
                     .arg(nowMilliseconds()));
    // A null serial is bound as an empty string, so the key column gets text.
    take.bindValue(QStringLiteral(":serial"), serialNumber.isNull() ? QString(QLatin1String("")) : serialNumber);
    take.bindValue(QStringLiteral(":workstation"), workstation());
    take.bindValue(QStringLiteral(":process"), process());
    take.bindValue(QStringLiteral(":timeout"), qint64(timeout.count()));
    take.bindValue(QStringLiteral(":again"), again ? 1 : 0);
    // On a failed statement the outcome carries only the serial, with the reason in problem().
    if (!run(take))
        return outcome;
    // A returned row means this bench now holds the claim. The time returned is the database's
    // own, the same for every bench.
    if (take.next()) {
        outcome.verdict = RecordClaim::Verdict::Taken;
        outcome.workstation = workstation();
        outcome.process = process();
        outcome.since = fromMilliseconds(take.value(0));
        return outcome;
    }
    // Frees the first statement's result before the next statement runs on the same connection.
    take.finish();

    // Passed over: who holds it, or who finished it. Read after the decision, for the
    // message only.
    QSqlQuery holder(*database_);
    holder.prepare(QStringLiteral("SELECT workstation, process, claimed_ms, state, finished_ms FROM claims "
                                  "WHERE serial_number = :serial"));
    holder.bindValue(QStringLiteral(":serial"), serialNumber);
    // The row is read again after the decision, so it may be gone. Then the outcome goes back with
    // no verdict set.
    if (!run(holder) || !holder.next())
        return outcome;
    const QString state = holder.value(3).toString();
    // A passed-over row is either working elsewhere or ended. For example, a row in state
    // configured becomes Done, with since taken from finished_ms and result set to "configured".
    outcome.verdict = state == working ? RecordClaim::Verdict::HeldElsewhere : RecordClaim::Verdict::Done;
    outcome.workstation = holder.value(0).toString();
    outcome.process = holder.value(1).toLongLong();
    outcome.since = fromMilliseconds(state == working ? holder.value(2) : holder.value(4));
    outcome.result = state == working ? QString() : state;
    return outcome;
}

bool RouterRecord::release(const QString& serialNumber)
{
    QSqlQuery release(*database_);
    // Matches only a working claim of this host and process. A claim another bench took over, or
    // one already ended, matches no row and stays as it is.
    release.prepare(QStringLiteral("UPDATE claims SET state = '%1', finished_ms = %2 WHERE serial_number = :serial "
                                   "AND workstation = :workstation AND process = :process AND state = 'working'")
                        .arg(released, nowMilliseconds()));
    release.bindValue(QStringLiteral(":serial"), serialNumber);
    release.bindValue(QStringLiteral(":workstation"), workstation());
    release.bindValue(QStringLiteral(":process"), process());
    return run(release);
}

bool RouterRecord::endClaim(const RecordEvent& event)
{
    // The bench that claimed it: the event's, which an outbox may send long after.
    QSqlQuery end(*database_);
    // Matches the bench recorded in the event rather than this process. An event sent later from
    // an outbox thus ends its own bench's claim, and only while that claim is still working.
    end.prepare(QStringLiteral("UPDATE claims SET state = :result, finished_ms = %1 WHERE serial_number = :serial "
                               "AND workstation = :workstation AND process = :process AND state = 'working'")
                    .arg(nowMilliseconds()));
    end.bindValue(QStringLiteral(":result"), RolloutReport::resultName(event.result));
    end.bindValue(QStringLiteral(":serial"), event.serialNumber);
    end.bindValue(QStringLiteral(":workstation"), event.workstation);
    end.bindValue(QStringLiteral(":process"), event.process);
    return run(end);
}

bool RouterRecord::finish(RecordEvent& event)
{
    // Commit is reached only when the event is inserted and the claim is ended. The two land
    // together, in one transaction.
    return begin() && insertEvent(event) && endClaim(event) && commit();
}

bool RouterRecord::enqueue(const QString& destination, RecordEvent& event, bool finishesClaim)
{
    // Fixes uid, time and bench before serialising. When the outbox sends the event later, it
    // carries the same uid, and append records it only once.
    complete(event);
    QSqlQuery enqueue(*database_);
    enqueue.prepare(QStringLiteral("INSERT INTO outbox (destination, queued_at, event, finishes_claim) "
                                   "VALUES (:destination, :queued, :event, :finishes)"));
    enqueue.bindValue(QStringLiteral(":destination"), destination);
    // The time of queuing comes from this host's clock, not the database's.
    enqueue.bindValue(QStringLiteral(":queued"), timeText(QDateTime::currentDateTimeUtc()));
    // toJson() leaves the secrets out of the configurations.
    enqueue.bindValue(QStringLiteral(":event"),
                      QString::fromUtf8(QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact)));
    enqueue.bindValue(QStringLiteral(":finishes"), finishesClaim ? 1 : 0);
    return run(enqueue);
}

std::optional<std::vector<RouterRecord::Queued>> RouterRecord::queued(const QString& destination)
{
    QSqlQuery queued(*database_);
    queued.setForwardOnly(true);
    queued.prepare(QStringLiteral("SELECT id, event, finishes_claim FROM outbox WHERE destination = :destination "
                                  "ORDER BY id"));
    queued.bindValue(QStringLiteral(":destination"), destination);
    if (!run(queued))
        return std::nullopt;
    std::vector<Queued> found;
    while (queued.next()) {
        const auto event = RecordEvent::fromJson(QJsonDocument::fromJson(queued.value(1).toString().toUtf8()).object());
        // A row whose text no longer parses as an event is skipped here but stays in the table, so
        // it is never handed out or dequeued.
        if (!event)
            continue;
        // The outbox row's id, which is what dequeue takes.
        found.push_back({queued.value(0).toLongLong(), *event, queued.value(2).toInt() != 0});
    }
    return found;
}

bool RouterRecord::dequeue(qint64 id)
{
    QSqlQuery dequeue(*database_);
    dequeue.prepare(QStringLiteral("DELETE FROM outbox WHERE id = :id"));
    dequeue.bindValue(QStringLiteral(":id"), id);
    return run(dequeue);
}

int RouterRecord::queuedCount(const QString& destination)
{
    QSqlQuery count(*database_);
    count.prepare(QStringLiteral("SELECT count(*) FROM outbox WHERE destination = :destination"));
    count.bindValue(QStringLiteral(":destination"), destination);
    if (!run(count) || !count.next())
        return -1;
    return count.value(0).toInt();
}
