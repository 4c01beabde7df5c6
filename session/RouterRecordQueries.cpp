// RouterRecord: what the record is asked (history, one event, the newest configuration,
// report rows).
#include "RouterRecord.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The column list every event query starts with. eventFrom reads these columns by position, so
// their order fixes indexes 0 to 15, and event() appends before_pairs and after_pairs as 16 and
// 17. A column added anywhere but the end shifts every index after it.
const QLatin1String eventColumns("id, uid, happened_at, serial_number, model, firmware, workstation, process, "
                                 "program, command, action, result, reason, keys_written, rssi, "
                                 "configuration_sha256");

} // namespace

// Builds a RecordEvent from the current row of a query that selected eventColumns first. Times are
// stored as ISO text with milliseconds; a text that does not parse gives an invalid QDateTime
// rather than an error.
RecordEvent RouterRecord::eventFrom(const QSqlQuery& query)
{
    RecordEvent event;
    event.id = query.value(0).toLongLong();
    event.uid = query.value(1).toString();
    event.time = QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs);
    event.serialNumber = query.value(3).toString();
    event.model = query.value(4).toString();
    event.firmwareRevision = query.value(5).toString();
    event.workstation = query.value(6).toString();
    event.process = query.value(7).toLongLong();
    event.program = query.value(8).toString();
    event.command = query.value(9).toString();
    // A name this version does not know cannot come from a record of its schema version.
    event.action = RecordEvent::actionNamed(query.value(10).toString()).value_or(RecordEvent::Action::Read);
    // A result name this version does not know reads as Failed.
    event.result = RecordEvent::resultNamed(query.value(11).toString()).value_or(RecordEvent::Result::Failed);
    event.reason = query.value(12).toString();
    const QString keys = query.value(13).toString();
    // keys_written is stored as one space-separated text. An empty text becomes an empty list,
    // because splitting an empty string would give a list holding one empty key.
    event.keysWritten = keys.isEmpty() ? QStringList() : keys.split(QLatin1Char(' '));
    event.rssi = query.value(14).toString();
    event.configurationSha256 = query.value(15).toString();
    return event;
}

// Builds the WHERE clause only from the filter parts that are set, then binds those same parts
// under the same tests, so the two sets of checks must stay in step. Rows reach take as they are
// read, newest first, and by higher id first when times are equal. Returns false when the query
// does not run; take is then never called.
bool RouterRecord::events(const Filter& filter, const std::function<void(const RecordEvent&)>& take)
{
    QStringList conditions;
    if (!filter.serialNumber.isEmpty())
        conditions << QStringLiteral("serial_number = :serial");
    if (filter.since.isValid())
        conditions << QStringLiteral("happened_at >= :since");
    if (filter.action)
        conditions << QStringLiteral("action = :action");
    QString statement = QStringLiteral("SELECT %1 FROM events").arg(eventColumns);
    if (!conditions.isEmpty())
        statement += QStringLiteral(" WHERE ") + conditions.join(QLatin1String(" AND "));
    statement += QStringLiteral(" ORDER BY happened_at DESC, id DESC");
    // A limit of zero or below means no limit.
    if (filter.limit > 0)
        statement += QStringLiteral(" LIMIT :limit");

    QSqlQuery query(*database_);
    query.setForwardOnly(true);
    query.prepare(statement);
    if (!filter.serialNumber.isEmpty())
        query.bindValue(QStringLiteral(":serial"), filter.serialNumber);
    if (filter.since.isValid())
        query.bindValue(QStringLiteral(":since"), timeText(filter.since));
    if (filter.action)
        query.bindValue(QStringLiteral(":action"), RecordEvent::actionName(*filter.action));
    if (filter.limit > 0)
        query.bindValue(QStringLiteral(":limit"), filter.limit);
    if (!run(query))
        return false;
    while (query.next())
        take(eventFrom(query));
    return true;
}

std::optional<std::vector<RecordEvent>> RouterRecord::events(const Filter& filter)
{
    std::vector<RecordEvent> found;
    // nullopt keeps a failed query apart from an empty but valid result.
    if (!events(filter, [&](const RecordEvent& event) { found.push_back(event); }))
        return std::nullopt;
    return found;
}

// One event together with its stored configuration before and after. The LEFT JOIN keeps events
// that have no event_configurations row; for those, columns 16 and 17 are NULL and before and
// after stay unset. Returns nullopt when the query fails or no event has this id.
std::optional<RecordEvent> RouterRecord::event(qint64 id)
{
    problem_ = {};
    QSqlQuery query(*database_);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1, c.before_pairs, c.after_pairs FROM events "
                                 "LEFT JOIN event_configurations c ON c.event_id = events.id WHERE events.id = :id")
                      .arg(eventColumns));
    query.bindValue(QStringLiteral(":id"), id);
    if (!run(query) || !query.next())
        return std::nullopt;
    RecordEvent event = eventFrom(query);
    if (!query.value(16).isNull())
        event.before = RecordEvent::configurationFromStored(query.value(16).toString());
    if (!query.value(17).isNull())
        event.after = RecordEvent::configurationFromStored(query.value(17).toString());
    return event;
}

// Finds the newest event of this serial number that has a configuration row, because the inner
// JOIN drops the others. Ties are broken as events() breaks them. The event is then loaded in full
// through event(), and nullopt means none was found or a query failed.
std::optional<RecordEvent> RouterRecord::latestConfiguration(const QString& serialNumber)
{
    problem_ = {};
    QSqlQuery query(*database_);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT events.id FROM events JOIN event_configurations c ON c.event_id = events.id "
                                 "WHERE serial_number = :serial ORDER BY happened_at DESC, events.id DESC LIMIT 1"));
    query.bindValue(QStringLiteral(":serial"), serialNumber);
    if (!run(query) || !query.next())
        return std::nullopt;
    const qint64 id = query.value(0).toLongLong();
    // Releases the first query before event() runs another on the same database.
    query.finish();
    return event(id);
}

// Every rollout event since the given time, oldest first (unlike events()), each turned into a
// report row for take. Returns false if the query does not run.
bool RouterRecord::reportRows(const QDateTime& since, const std::function<void(const RolloutReport::Row&)>& take)
{
    QSqlQuery query(*database_);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM events WHERE action = :action AND happened_at >= :since "
                                 "ORDER BY happened_at, id")
                      .arg(eventColumns));
    query.bindValue(QStringLiteral(":action"), RecordEvent::actionName(RecordEvent::Action::Rollout));
    // Every time the record holds sorts after the empty text.
    query.bindValue(QStringLiteral(":since"), since.isValid() ? timeText(since) : QString(QLatin1String("")));
    if (!run(query))
        return false;
    while (query.next())
        take(eventFrom(query).reportRow());
    return true;
}

// Counts rollout events since the given time. An invalid time becomes the empty text, which, as in
// reportRows, lets every event through. Any query that fails makes the whole summary nullopt.
std::optional<RouterRecord::Summary> RouterRecord::summary(const QDateTime& since)
{
    const QString sinceText = since.isValid() ? timeText(since) : QString(QLatin1String(""));
    const QString rollout = RecordEvent::actionName(RecordEvent::Action::Rollout);
    Summary summary;
    // Counted by the database: an office's view of a team's record should not carry every
    // event over the network.
    const auto counted = [&](const QString& column, std::map<QString, int>* into, int* total) {
        QSqlQuery count(*database_);
        count.setForwardOnly(true);
        count.prepare(QStringLiteral("SELECT %1, count(*) FROM events WHERE action = :action AND happened_at >= :since "
                                     "GROUP BY %1")
                          .arg(column));
        count.bindValue(QStringLiteral(":action"), rollout);
        count.bindValue(QStringLiteral(":since"), sinceText);
        if (!run(count))
            return false;
        while (count.next()) {
            if (into)
                (*into)[count.value(0).toString()] += count.value(1).toInt();
            if (total)
                *total += count.value(1).toInt();
        }
        return true;
    };
    if (!counted(QStringLiteral("result"), &summary.results, &summary.events)
        || !counted(QStringLiteral("workstation"), &summary.benches, nullptr)
        || !counted(QStringLiteral("model"), &summary.models, nullptr))
        return std::nullopt;

    QSqlQuery routers(*database_);
    // The number of different routers among the same rollouts; a query that yields no row counts
    // as 0.
    routers.prepare(QStringLiteral("SELECT count(DISTINCT serial_number) FROM events WHERE action = :action "
                                   "AND happened_at >= :since"));
    routers.bindValue(QStringLiteral(":action"), rollout);
    routers.bindValue(QStringLiteral(":since"), sinceText);
    if (!run(routers))
        return std::nullopt;
    summary.routers = routers.next() ? routers.value(0).toInt() : 0;
    routers.finish();

    QSqlQuery last(*database_);
    last.setForwardOnly(true);
    // For each workstation, the inner query finds its newest rollout time, and the join takes the
    // events at that time. The outer action test is repeated because an event of another action at
    // the same workstation and time would also match the join. If two rollouts share that time,
    // ordering by id makes the higher id write last, so its entry stays in summary.last.
    last.prepare(QStringLiteral(
        "SELECT e.workstation, e.serial_number, e.happened_at FROM events e JOIN "
        "(SELECT workstation, max(happened_at) AS newest FROM events WHERE action = :action AND happened_at >= :since "
        "GROUP BY workstation) n ON e.workstation = n.workstation AND e.happened_at = n.newest "
        "WHERE e.action = :same ORDER BY e.id"));
    last.bindValue(QStringLiteral(":action"), rollout);
    last.bindValue(QStringLiteral(":since"), sinceText);
    last.bindValue(QStringLiteral(":same"), rollout);
    if (!run(last))
        return std::nullopt;
    while (last.next())
        summary.last[last.value(0).toString()] = {last.value(1).toString(),
                                                 QDateTime::fromString(last.value(2).toString(), Qt::ISODateWithMs)};
    return summary;
}
