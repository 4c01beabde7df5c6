/*
 * Keeps a record of routers and of configuration events in an SQL database, reached through its
 * own named Qt connection, either an SQLite file or a server. Each write goes through run, which
 * on failure calls fail: that rolls back any open transaction, turns the driver's error into a
 * RecordProblem kept in problem_, and logs it. append and appendAll wrap insertEvent in begin and
 * commit, so an event, its configuration pair and the router's seen times are stored together or
 * not at all. insertEvent first fills the event's missing fields, stores each uid once, then notes
 * the router with the event's own time.
 */
#include "RouterRecord.h"

#include "SessionLog.h"

#include <model/OutsideText.h>

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>
#include <QVariant>

namespace {

// SQLite's primary result codes (Qt reports the extended ones where it has them).
enum SqliteCode { sqliteBusy = 5, sqliteLocked = 6, sqliteReadOnly = 8, sqliteCorrupt = 11, sqliteFull = 13,
                  sqliteCantOpen = 14, sqliteNotADatabase = 26 };

// Shared by every RouterRecord in the process; each one increments it once, so the connection
// names run "kesp-record-1", "kesp-record-2" and so on, and one destructor's removeDatabase leaves
// the other connections alone.
QAtomicInteger<int> connections;

// Qt binds a null QString as NULL; the record's text columns hold an empty text instead.
QString text(const QString& value)
{
    return value.isNull() ? QString(QLatin1String("")) : value;
}

// A null QVariant that still carries the string type, so an absent configuration side is bound as
// a NULL text value; the two branches build the same value with the Qt 6 and Qt 5 APIs.
QVariant nullText()
{
#if QT_VERSION_MAJOR >= 6
    return QVariant(QMetaType::fromType<QString>());
#else
    return QVariant(QVariant::String);
#endif
}

} // namespace

RouterRecord::RouterRecord(RecordLocation location, std::chrono::milliseconds busyTimeout)
    : location_(std::move(location)),
      busyTimeout_(busyTimeout),
      connection_(QStringLiteral("kesp-record-%1").arg(++connections)),
      database_(std::make_unique<QSqlDatabase>())
{
}

RouterRecord::~RouterRecord()
{
    // The handle is closed and released before removeDatabase, because Qt warns and invalidates
    // queries when a connection is removed while a QSqlDatabase still refers to it.
    database_->close();
    database_.reset();
    QSqlDatabase::removeDatabase(connection_);
}

bool RouterRecord::run(QSqlQuery& query)
{
    if (query.exec())
        return true;
    // Returns false only after fail has recorded the problem, so callers just pass the false on.
    return fail(query.lastError());
}

bool RouterRecord::run(const QString& statement)
{
    QSqlQuery query(*database_);
    if (query.exec(statement))
        return true;
    return fail(query.lastError());
}

bool RouterRecord::begin()
{
    // IMMEDIATE takes SQLite's write lock at once, waiting for it as the busy timeout
    // allows; a transaction that only asks for it at its first write could be refused
    // without waiting when another connection wrote since it began to read.
    if (!run(isServer() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    // Set only after BEGIN succeeded, so rollback never issues ROLLBACK for a transaction that did
    // not start.
    inTransaction_ = true;
    return true;
}

bool RouterRecord::commit()
{
    // When COMMIT fails, fail has already rolled back and cleared inTransaction_.
    if (!run(QStringLiteral("COMMIT")))
        return false;
    inTransaction_ = false;
    return true;
}

void RouterRecord::rollback()
{
    if (!inTransaction_)
        return;
    // Cleared before ROLLBACK runs, and its result is ignored rather than passed to run: rollback
    // is called from fail, so a failing ROLLBACK must not enter fail again or replace the problem
    // being reported.
    inTransaction_ = false;
    QSqlQuery(*database_).exec(QStringLiteral("ROLLBACK"));
}

bool RouterRecord::fail(RecordProblem problem)
{
    rollback();
    problem_ = std::move(problem);
    qCWarning(lcSession).noquote() << problem_.text();
    return false;
}

QString RouterRecord::driverWords(const QString& text) const
{
    // libpq's messages run over several lines, and a server's words are its own: one
    // line, without the password, whatever it says made visible.
    return OutsideText::visible(location_.scrubbed(text).simplified());
}

bool RouterRecord::fail(const QSqlError& error)
{
    // The database's own message is preferred; the driver's text is used only when the database
    // gave none.
    const QString words = driverWords(error.databaseText().isEmpty() ? error.driverText() : error.databaseText());
    rollback();
    RecordProblem::Kind kind = RecordProblem::Kind::Statement;
    QString detail = words;
    // The SELECT 1 probe runs only when neither the error type nor isOpen already shows that the
    // connection broke.
    if (isServer()) {
        // A connection that broke shows as a statement that failed; only asking the server
        // tells the two apart.
        if (error.type() == QSqlError::ConnectionError || !database_->isOpen()
            || !QSqlQuery(*database_).exec(QStringLiteral("SELECT 1")))
            kind = RecordProblem::Kind::Unreachable;
    } else {
        // Extended result codes keep the primary code in their low byte, e.g. SQLITE_BUSY_SNAPSHOT
        // 517 & 0xFF = 5, which counts as Locked; a code that is not a number reads as 0 and stays
        // a Statement problem.
        switch (error.nativeErrorCode().toInt() & 0xFF) {
        case sqliteBusy:
        case sqliteLocked:
            kind = RecordProblem::Kind::Locked;
            // The detail becomes the busy timeout in seconds: 5000 ms gives "5", 1500 ms gives
            // "1.5".
            detail = QString::number(busyTimeout_.count() / 1000.0);
            break;
        case sqliteReadOnly:
            kind = RecordProblem::Kind::ReadOnly;
            break;
        case sqliteCorrupt:
        case sqliteNotADatabase:
            kind = RecordProblem::Kind::Corrupt;
            break;
        case sqliteCantOpen:
            kind = RecordProblem::Kind::CannotCreate;
            break;
        // A full disk and any unknown code stay Statement problems, with the driver's words as the
        // detail.
        case sqliteFull:
        default:
            break;
        }
    }
    return fail(RecordProblem(kind, location_.display(), detail));
}

QString RouterRecord::timeText(const QDateTime& time)
{
    // Every stored time is in UTC with the same fixed-width ISO format, so the text comparisons in
    // note order them as times.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString RouterRecord::workstation()
{
    return QSysInfo::machineHostName();
}

qint64 RouterRecord::process()
{
    return QCoreApplication::applicationPid();
}

bool RouterRecord::noteRouter(const QString& serialNumber, const QString& model)
{
    return note(serialNumber, model, timeText(QDateTime::currentDateTimeUtc()));
}

bool RouterRecord::note(const QString& serialNumber, const QString& model, const QString& time)
{
    // An event sent late from an outbox may be older than what the record knows.
    QSqlQuery note(*database_);
    // The model is kept when the new one is empty; first_seen only moves earlier and last_seen
    // only later, so a late, older event can lower first_seen but never pulls last_seen back.
    note.prepare(QStringLiteral(
        "INSERT INTO routers (serial_number, model, first_seen, last_seen) VALUES (:serial, :model, :first, :last) "
        "ON CONFLICT (serial_number) DO UPDATE SET "
        "model = CASE WHEN excluded.model = '' THEN routers.model ELSE excluded.model END, "
        "first_seen = CASE WHEN excluded.first_seen < routers.first_seen THEN excluded.first_seen "
        "ELSE routers.first_seen END, "
        "last_seen = CASE WHEN excluded.last_seen > routers.last_seen THEN excluded.last_seen "
        "ELSE routers.last_seen END"));
    note.bindValue(QStringLiteral(":serial"), text(serialNumber));
    note.bindValue(QStringLiteral(":model"), text(model));
    // The same time goes into both columns, so a new row starts with first_seen equal to
    // last_seen.
    note.bindValue(QStringLiteral(":first"), time);
    note.bindValue(QStringLiteral(":last"), time);
    return run(note);
}

std::optional<RouterRecord::KnownCertificate> RouterRecord::knownCertificate(const QString& serialNumber)
{
    // Cleared first, so a caller can tell no known certificate (nullopt, no problem) from a failed
    // query (nullopt, problem set).
    problem_ = {};
    QSqlQuery known(*database_);
    known.prepare(QStringLiteral("SELECT certificate_sha256, certificate_first_seen FROM routers "
                                 "WHERE serial_number = :serial AND certificate_sha256 IS NOT NULL"));
    known.bindValue(QStringLiteral(":serial"), text(serialNumber));
    if (!run(known) || !known.next())
        return std::nullopt;
    // The date is read back with the format timeText writes.
    return KnownCertificate{known.value(0).toString(),
                            QDateTime::fromString(known.value(1).toString(), Qt::ISODateWithMs)};
}

bool RouterRecord::rememberCertificate(const QString& serialNumber, const QString& fingerprint)
{
    const QString now = timeText(QDateTime::currentDateTimeUtc());
    QSqlQuery remember(*database_);
    // Unlike note, this replaces the fingerprint and its date outright and sets last_seen to now
    // without comparing; a new row gets an empty model, which a later note fills because note
    // keeps only non-empty models.
    remember.prepare(QStringLiteral(
        "INSERT INTO routers (serial_number, model, first_seen, last_seen, certificate_sha256, certificate_first_seen) "
        "VALUES (:serial, '', :first, :last, :fingerprint, :since) "
        "ON CONFLICT (serial_number) DO UPDATE SET certificate_sha256 = excluded.certificate_sha256, "
        "certificate_first_seen = excluded.certificate_first_seen, last_seen = excluded.last_seen"));
    remember.bindValue(QStringLiteral(":serial"), text(serialNumber));
    remember.bindValue(QStringLiteral(":first"), now);
    remember.bindValue(QStringLiteral(":last"), now);
    remember.bindValue(QStringLiteral(":fingerprint"), text(fingerprint));
    remember.bindValue(QStringLiteral(":since"), now);
    return run(remember);
}

void RouterRecord::complete(RecordEvent& event)
{
    // Only missing fields are filled, so an event passed in again keeps the uid and time it got
    // the first time, and ON CONFLICT (uid) then finds it.
    if (event.uid.isEmpty())
        event.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!event.time.isValid())
        event.time = QDateTime::currentDateTimeUtc();
    if (event.workstation.isEmpty())
        event.workstation = workstation();
    if (event.process == 0)
        event.process = process();
}

bool RouterRecord::append(RecordEvent& event)
{
    // Short-circuits: a failed begin or insertEvent has already rolled back through fail, so
    // commit is skipped.
    return begin() && insertEvent(event) && commit();
}

bool RouterRecord::appendAll(std::vector<RecordEvent>& events)
{
    if (!begin())
        return false;
    // One failing event ends the batch and rolls back every event inserted before it in this
    // transaction.
    for (RecordEvent& event : events) {
        if (!insertEvent(event))
            return false;
    }
    return commit();
}

bool RouterRecord::insertEvent(RecordEvent& event)
{
    complete(event);
    const QString time = timeText(event.time);
    QSqlQuery insert(*database_);
    insert.prepare(QStringLiteral(
        "INSERT INTO events (uid, happened_at, serial_number, model, firmware, workstation, process, program, "
        "command, action, result, reason, keys_written, rssi, configuration_sha256) "
        "VALUES (:uid, :time, :serial, :model, :firmware, :workstation, :process, :program, :command, :action, "
        ":result, :reason, :keys, :rssi, :digest) "
        "ON CONFLICT (uid) DO NOTHING RETURNING id"));
    insert.bindValue(QStringLiteral(":uid"), text(event.uid));
    insert.bindValue(QStringLiteral(":time"), time);
    insert.bindValue(QStringLiteral(":serial"), text(event.serialNumber));
    insert.bindValue(QStringLiteral(":model"), text(event.model));
    insert.bindValue(QStringLiteral(":firmware"), text(event.firmwareRevision));
    insert.bindValue(QStringLiteral(":workstation"), text(event.workstation));
    insert.bindValue(QStringLiteral(":process"), event.process);
    insert.bindValue(QStringLiteral(":program"), text(event.program));
    insert.bindValue(QStringLiteral(":command"), text(event.command));
    insert.bindValue(QStringLiteral(":action"), RecordEvent::actionName(event.action));
    insert.bindValue(QStringLiteral(":result"), RolloutReport::resultName(event.result));
    insert.bindValue(QStringLiteral(":reason"), text(event.reason));
    // Keys are stored as one text, separated by single spaces.
    insert.bindValue(QStringLiteral(":keys"), text(event.keysWritten.join(QLatin1Char(' '))));
    insert.bindValue(QStringLiteral(":rssi"), text(event.rssi));
    insert.bindValue(QStringLiteral(":digest"), text(event.configurationSha256));
    if (!run(insert))
        return false;
    // No row: an outbox sent this event before and learnt of it too late.
    const bool inserted = insert.next();
    // The id comes from RETURNING and is set only for a row that was really inserted.
    if (inserted)
        event.id = insert.value(0).toLongLong();
    // Releases the active result set before the next statements run on the same connection.
    insert.finish();
    // A repeated uid adds no configuration row and does not note the router again.
    if (!inserted)
        return true;

    // A configuration row is written only when at least one side exists; a missing side is stored
    // as NULL.
    if (event.before || event.after) {
        QSqlQuery configurations(*database_);
        configurations.prepare(QStringLiteral("INSERT INTO event_configurations (event_id, before_pairs, after_pairs) "
                                              "VALUES (:id, :before, :after)"));
        configurations.bindValue(QStringLiteral(":id"), event.id);
        configurations.bindValue(QStringLiteral(":before"),
                                 event.before ? QVariant(RecordEvent::storedConfiguration(*event.before)) : nullText());
        configurations.bindValue(QStringLiteral(":after"),
                                 event.after ? QVariant(RecordEvent::storedConfiguration(*event.after)) : nullText());
        if (!run(configurations))
            return false;
    }
    if (event.serialNumber.isEmpty())
        return true;
    // The router is noted with the event's time, not the current time, which is why note compares
    // the times before it moves them.
    return note(event.serialNumber, event.model, time);
}
