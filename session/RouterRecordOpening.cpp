// RouterRecord: opening a record (a file made owner-only and never through a link, or a
// server) and its schema, looked at before anything is written and created in one
// transaction.
#include "RouterRecord.h"

#include "SessionLog.h"

#include <model/SystemError.h>

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Serialises the schema's creation on a server that two benches open for the first time
// at once; any number that no other program of the database picks will do.
constexpr qint64 schemaLockKey = 7260913029;

// The folder and any missing folder above it, for the owner only: the record says which
// routers were configured where and when, which is nobody else's business.
bool makeFolder(const QString& folder, QString& why)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder && !makeFolder(parent, why))
        return false;
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        why = QStringLiteral("%1: %2").arg(folder, systemError());
        return false;
    }
    return true;
}

// The statements of schema version 1. %1 is the dialect's identity column.
const char* const schema[] = {
    "CREATE TABLE record_schema (version INTEGER NOT NULL)",
    "CREATE TABLE routers ("
    " serial_number TEXT PRIMARY KEY,"
    " model TEXT NOT NULL,"
    " first_seen TEXT NOT NULL,"
    " last_seen TEXT NOT NULL,"
    " certificate_sha256 TEXT,"
    " certificate_first_seen TEXT)",
    "CREATE TABLE events ("
    " id %1,"
    " uid TEXT NOT NULL UNIQUE,"
    " happened_at TEXT NOT NULL,"
    " serial_number TEXT NOT NULL,"
    " model TEXT NOT NULL,"
    " firmware TEXT NOT NULL,"
    " workstation TEXT NOT NULL,"
    " process BIGINT NOT NULL,"
    " program TEXT NOT NULL,"
    " command TEXT NOT NULL,"
    " action TEXT NOT NULL,"
    " result TEXT NOT NULL,"
    " reason TEXT NOT NULL,"
    " keys_written TEXT NOT NULL,"
    " rssi TEXT NOT NULL,"
    " configuration_sha256 TEXT NOT NULL)",
    // history: newest first, of everyone or of one router.
    "CREATE INDEX events_by_time ON events (happened_at, id)",
    "CREATE INDEX events_by_serial ON events (serial_number, happened_at, id)",
    // Apart from the events, so that listing them reads narrow rows only.
    "CREATE TABLE event_configurations ("
    " event_id BIGINT PRIMARY KEY REFERENCES events (id),"
    " before_pairs TEXT,"
    " after_pairs TEXT)",
    // One row per serial: who works on it since when (the server's clock, in ms since
    // 1970), or how it ended.
    "CREATE TABLE claims ("
    " serial_number TEXT PRIMARY KEY,"
    " workstation TEXT NOT NULL,"
    " process BIGINT NOT NULL,"
    " claimed_ms BIGINT NOT NULL,"
    " state TEXT NOT NULL,"
    " finished_ms BIGINT)",
    // What waits in a bench's own record until the team's record answers again.
    "CREATE TABLE outbox ("
    " id %1,"
    " destination TEXT NOT NULL,"
    " queued_at TEXT NOT NULL,"
    " event TEXT NOT NULL,"
    " finishes_claim INTEGER NOT NULL)",
};

} // namespace

std::unique_ptr<RouterRecord> RouterRecord::open(const RecordLocation& location, Access access,
                                                 RecordProblem& problem, std::chrono::milliseconds busyTimeout)
{
    problem = {};
    if (location.kind() == RecordLocation::Kind::None) {
        problem = RecordProblem(RecordProblem::Kind::BadLocation, location.display(),
                                QStringLiteral("neither a file nor a postgresql:// URI"));
        return nullptr;
    }
    std::unique_ptr<RouterRecord> record(new RouterRecord(location, busyTimeout));
    const bool opened = location.isServer() ? record->openServer() : record->openFile(access);
    if (!opened || !record->prepareSchema(access)) {
        problem = record->problem_;
        return nullptr;
    }
    qCInfo(lcSession).noquote() << "record" << location.display() << "opened";
    return record;
}

bool RouterRecord::openFile(Access access)
{
    const QString path = location_.filePath();
    if (path.isEmpty())
        return fail({RecordProblem::Kind::CannotCreate, location_.display(),
                     QStringLiteral("there is no data folder (HOME is not set)")});
    const QByteArray name = QFile::encodeName(path);
    const auto refuseKind = [&](const struct stat& info) {
        if (S_ISLNK(info.st_mode))
            return fail({RecordProblem::Kind::SymbolicLink, location_.display()});
        if (S_ISDIR(info.st_mode))
            return fail({RecordProblem::Kind::NotAFile, location_.display(), QStringLiteral("folder")});
        return fail({RecordProblem::Kind::NotAFile, location_.display(), QStringLiteral("special file")});
    };

    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        if (errno != ENOENT)
            return fail({RecordProblem::Kind::CannotCreate, location_.display(), systemError()});
        if (access == Access::Read)
            return fail({RecordProblem::Kind::Missing, location_.display()});
        QString why;
        if (!makeFolder(QFileInfo(path).absolutePath(), why))
            return fail({RecordProblem::Kind::CannotCreate, location_.display(), why});
        // Made here, for the owner only, before SQLite sees the name: SQLite would make
        // it with the umask's permissions, and would follow a link planted meanwhile.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return fail({errno == EROFS ? RecordProblem::Kind::ReadOnly : RecordProblem::Kind::CannotCreate,
                         location_.display(), systemError()});
        if (fd >= 0)
            ::close(fd);
        if (::lstat(name.constData(), &info) != 0)
            return fail({RecordProblem::Kind::CannotCreate, location_.display(), systemError()});
    }
    if (!S_ISREG(info.st_mode))
        return refuseKind(info);

    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail({RecordProblem::Kind::DriverMissing, location_.display(), QStringLiteral("QSQLITE")});
    *database_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    database_->setDatabaseName(path);
    database_->setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeout_.count()));
    if (!database_->open())
        return fail(database_->lastError());
    // SQLite opens by name, and cannot be told not to follow a link. Had the name been
    // swapped for one between the look above and its open, it is not the file looked at.
    struct stat opened {};
    if (::lstat(name.constData(), &opened) != 0 || S_ISLNK(opened.st_mode) || opened.st_ino != info.st_ino
        || opened.st_dev != info.st_dev) {
        database_->close();
        return fail({RecordProblem::Kind::SymbolicLink, location_.display()});
    }
    return true;
}

bool RouterRecord::openServer()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return fail({RecordProblem::Kind::DriverMissing, location_.display(), QStringLiteral("QPSQL")});
    *database_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_);
    database_->setConnectOptions(location_.connectOptions());
    if (!location_.password().isEmpty())
        database_->setPassword(location_.password());
    if (!database_->open())
        return fail({RecordProblem::Kind::CannotConnect, location_.display(),
                     driverWords(database_->lastError().databaseText())});
    return true;
}

bool RouterRecord::inspectSchema(Access access, bool& present)
{
    QSqlQuery tables(*database_);
    tables.setForwardOnly(true);
    if (!tables.exec(isServer() ? QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()")
                                : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        return fail(tables.lastError());
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    tables.finish();

    present = names.contains(QLatin1String("record_schema"));
    if (!present) {
        if (access == Access::Read)
            return fail({names.isEmpty() ? RecordProblem::Kind::Missing : RecordProblem::Kind::ForeignDatabase,
                         location_.display()});
        // A file of SQLite's that holds tables of its own belongs to someone else; a
        // server's database may well be shared with other programs.
        if (!isServer() && !names.isEmpty())
            return fail({RecordProblem::Kind::ForeignDatabase, location_.display()});
        return true;
    }
    QSqlQuery version(*database_);
    if (!version.exec(QStringLiteral("SELECT max(version) FROM record_schema")))
        return fail(version.lastError());
    const int found = version.next() ? version.value(0).toInt() : 0;
    version.finish();
    if (found > schemaVersion)
        return fail({RecordProblem::Kind::NewerSchema, location_.display(), QString::number(found)});
    return true;
}

bool RouterRecord::reconnect()
{
    problem_ = {};
    database_->close();
    inTransaction_ = false;
    if (database_->open())
        return true;
    return fail({RecordProblem::Kind::Unreachable, location_.display(),
                 driverWords(database_->lastError().databaseText())});
}

bool RouterRecord::prepareSchema(Access access)
{
    // Looked at before anything is written: a record of a newer version, or another
    // program's database, is left exactly as it is.
    bool present = false;
    if (!inspectSchema(access, present))
        return false;
    if (access == Access::Read)
        return true;

    // WAL: readers never wait for a writer, and a writer waits (the busy timeout) only for
    // another writer's transaction. Kept in the file once set.
    if (!isServer() && !run(QStringLiteral("PRAGMA journal_mode=WAL")))
        return false;
    // The write lock finds a record that another program holds now, before the first
    // router is on the line.
    if (!begin())
        return false;
    if (isServer() && !run(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(schemaLockKey)))
        return false;
    // Again under the lock: another program may have made the schema meanwhile.
    if (!inspectSchema(access, present))
        return false;
    if (!present)
        return createSchema() && commit();
    // SQLite takes a read-only file's write lock all the same and refuses only the first
    // write; this one changes nothing.
    return run(QStringLiteral("UPDATE record_schema SET version = version WHERE version < 0")) && commit();
}

bool RouterRecord::createSchema()
{
    for (const char* statement : schema) {
        if (!run(QString::fromLatin1(statement).replace(QLatin1String("%1"), identityColumn())))
            return false;
    }
    QSqlQuery version(*database_);
    version.prepare(QStringLiteral("INSERT INTO record_schema (version) VALUES (:version)"));
    version.bindValue(QStringLiteral(":version"), schemaVersion);
    if (!run(version))
        return false;
    qCInfo(lcSession).noquote() << "record" << location_.display() << "created with schema version" << schemaVersion;
    return true;
}

QString RouterRecord::identityColumn() const
{
    return isServer() ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                      : QStringLiteral("INTEGER PRIMARY KEY");
}
