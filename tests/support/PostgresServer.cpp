/*
 * Runs a throwaway PostgreSQL cluster inside a temporary folder for tests. initialise finds the
 * newest installed server binaries and creates the cluster with initdb, using a superuser
 * password; as root it does this under the postgres user. start calls initialise when the cluster
 * does not exist yet, then starts the server listening only on a Unix socket in root_ on port_.
 * client, sql and dump run client tools against that socket. Every failure path that records a
 * reason leaves it in why_, and the destructor stops a running server.
 */
#include "PostgresServer.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Debian's layout: /usr/lib/postgresql/VERSION/bin; the newest installed wins.
QString serverBinaries()
{
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    // Descending numeric order, so that 16 comes before 9.6, which plain string order would put
    // first.
    std::sort(versions.begin(), versions.end(), [&](const QString& a, const QString& b) { return numeric.compare(a, b) > 0; });
    for (const QString& version : versions) {
        const QString folder = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
        // A version folder without initdb is passed over in favour of the next older one.
        if (QFile::exists(folder + QStringLiteral("/initdb")))
            return folder;
    }
    return {};
}

// The client's environment without what a user's own settings could point elsewhere.
QProcessEnvironment clean(QProcessEnvironment environment)
{
    // Drops the PG variables that could point a client at another server, user or password file.
    // client inserts PGPASSWORD again afterwards.
    for (const char* name : {"PGHOST", "PGHOSTADDR", "PGPORT", "PGDATABASE", "PGUSER", "PGPASSWORD", "PGSERVICE",
                             "PGSERVICEFILE", "PGPASSFILE", "PGSSLMODE", "PGOPTIONS"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

} // namespace

PostgresServer::PostgresServer(Options options) : options_(options) {}

PostgresServer::~PostgresServer()
{
    // Uses immediate mode, unlike stop's fast mode, so that tearing down does not wait for the
    // server's orderly shutdown.
    if (running_)
        run(binaries_ + QStringLiteral("/pg_ctl"), {"-D", root_ + "/data", "-m", "immediate", "-w", "stop"});
}

std::optional<QString> PostgresServer::run(const QString& program, const QStringList& arguments,
                                           const QProcessEnvironment& environment, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(clean(environment));
    // Before initialise sets root_, commands run from the system temporary folder.
    process.setWorkingDirectory(root_.isEmpty() ? QDir::tempPath() : root_);
    // When running as root, every command is wrapped as runuser -u postgres -- program arguments.
    if (runAs_.isEmpty())
        process.start(program, arguments);
    else
        process.start(runuser_, QStringList{"-u", runAs_, "--", program} + arguments);
    // A timeout, a crash or a nonzero exit each count as a failure; the process is killed and then
    // waited for, so that no child is left behind.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        why_ = QStringLiteral("%1 %2 failed: %3 %4")
                   .arg(program, arguments.join(' '), process.errorString(),
                        QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return std::nullopt;
    }
    // Standard output is returned as it is; initialise and start only test whether a value came
    // back.
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

bool PostgresServer::initialise()
{
    binaries_ = serverBinaries();
    if (binaries_.isEmpty()) {
        why_ = QStringLiteral("PostgreSQL's initdb is not installed (Debian package postgresql; scripts/install-deps "
                              "installs it)");
        return false;
    }
    if (!folder_.isValid()) {
        why_ = QStringLiteral("no temporary folder");
        return false;
    }
    // The cluster, its password file, its log and its socket all live in the "pg" subfolder of the
    // temporary folder.
    root_ = folder_.filePath(QStringLiteral("pg"));
    socketFolder_ = root_;
    QDir().mkpath(root_);
    if (::geteuid() == 0) {
        // initdb refuses to run as root; the server's own user owns the cluster, and
        // may pass through the test's folder to it.
        const passwd* user = ::getpwnam("postgres");
        runuser_ = QStandardPaths::findExecutable(QStringLiteral("runuser"), {"/usr/sbin", "/sbin", "/usr/bin"});
        if (!user || runuser_.isEmpty()) {
            why_ = QStringLiteral("running as root, and there is no user postgres or no runuser to run the server as");
            return false;
        }
        runAs_ = QStringLiteral("postgres");
        // Mode 0711 lets postgres pass through the temporary folder without listing it, and root_
        // itself is handed to postgres so that initdb can create the data folder in it.
        if (::chmod(QFile::encodeName(folder_.path()).constData(), 0711) != 0
            || ::chown(QFile::encodeName(root_).constData(), user->pw_uid, user->pw_gid) != 0) {
            why_ = QStringLiteral("cannot hand %1 to the user postgres").arg(root_);
            return false;
        }
    }
    const QString passwordFile = root_ + QStringLiteral("/superuser-password");
    {
        // The file is closed at the end of this block, so its contents are on disk before initdb
        // reads them.
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly)) {
            why_ = file.errorString();
            return false;
        }
        file.write(QByteArray(superuserPassword) + '\n');
    }
    // Under runuser, initdb runs as postgres and must be able to read the password file.
    if (!runAs_.isEmpty()) {
        const passwd* user = ::getpwnam("postgres");
        if (::chown(QFile::encodeName(passwordFile).constData(), user->pw_uid, user->pw_gid) != 0)
            return false;
    }
    // The scram-sha-256 auth makes every connection give the superuser password. The C locale
    // keeps sorting predictable, and --no-sync skips flushing the new cluster to disk.
    if (!run(binaries_ + QStringLiteral("/initdb"),
             {"-D", root_ + "/data", "-U", superuser, "--pwfile", passwordFile, "--auth", "scram-sha-256", "-E", "UTF8",
              "--locale", "C", "--no-sync"}))
        return false;
    // Once initdb has read the password, the file is not needed again.
    QFile::remove(passwordFile);
    initialised_ = true;
    return true;
}

bool PostgresServer::start()
{
    if (running_)
        return true;
    if (!initialised_ && !initialise())
        return false;
    // -k places the socket in socketFolder_, and the empty listen_addresses turns off TCP, so
    // port_ only names the socket file. The quotes keep a folder path with spaces as one argument
    // to the server.
    QString settings = QStringLiteral("-k '%1' -c listen_addresses='' -p %2").arg(socketFolder_).arg(port_);
    // Without durable, writes skip flushing to disk, which is faster but loses data if the machine
    // stops.
    if (!options_.durable)
        settings += QStringLiteral(" -c fsync=off -c synchronous_commit=off -c full_page_writes=off");
    // -w with -t 60 makes pg_ctl wait up to 60 s for the server to accept connections, and the
    // server writes its output to logPath().
    if (!run(binaries_ + QStringLiteral("/pg_ctl"),
             {"-D", root_ + "/data", "-l", logPath(), "-o", settings, "-w", "-t", "60", "start"}))
        return false;
    running_ = true;
    return true;
}

bool PostgresServer::stop()
{
    if (!running_)
        return true;
    if (!run(binaries_ + QStringLiteral("/pg_ctl"), {"-D", root_ + "/data", "-m", "fast", "-w", "stop"}))
        return false;
    running_ = false;
    return true;
}

std::optional<QString> PostgresServer::client(const QString& program, const QStringList& arguments)
{
    QProcessEnvironment environment = clean(QProcessEnvironment::systemEnvironment());
    environment.insert(QStringLiteral("PGPASSWORD"), QString::fromLatin1(superuserPassword));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(binaries_ + QLatin1Char('/') + program,
                  QStringList{"-h", socketFolder_, "-p", QString::number(port_), "-U", superuser} + arguments);
    // Unlike run, this uses the environment's password and does not go through runuser; stderr
    // becomes why_.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        why_ = QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

std::optional<QString> PostgresServer::sql(const QString& database, const QString& statement)
{
    // -X skips any psqlrc, and -At gives bare unaligned rows. ON_ERROR_STOP makes a failing
    // statement exit nonzero, so client returns nullopt.
    return client(QStringLiteral("psql"), {"-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-d", database, "-c", statement});
}

std::optional<QString> PostgresServer::dump(const QString& database)
{
    const auto dumped = client(QStringLiteral("pg_dump"), {"-d", database});
    if (!dumped)
        return std::nullopt;
    // Newer releases fence the dump with a random key each time; the data is the rest.
    QStringList lines = dumped->split(QLatin1Char('\n'));
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString& line) {
                                   return line.startsWith(QLatin1String("\\restrict "))
                                       || line.startsWith(QLatin1String("\\unrestrict "));
                               }),
                lines.end());
    return lines.join(QLatin1Char('\n'));
}

bool PostgresServer::createDatabase(const QString& name, const QString& owner, const QString& password)
{
    QString quoted = password;
    // Single quotes are doubled for the SQL string literal: it's becomes 'it''s'.
    quoted.replace('\'', "''");
    // The role has to exist before it can own the database; && skips creating the database if the
    // role fails.
    return sql("postgres", QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2'").arg(owner, quoted))
        && sql("postgres", QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\"").arg(name, owner));
}

QString PostgresServer::uri(const QString& database, const QString& user, const QString& password) const
{
    // With an empty password only the user is given. Otherwise the password is percent-encoded, so
    // that ':' or '@' in it do not break the URI.
    const QString credentials = password.isEmpty()
        ? user
        : user + QLatin1Char(':') + QString::fromUtf8(QUrl::toPercentEncoding(password));
    // Put together whole: the escapes (%2F) would read as QString::arg's markers.
    return QStringLiteral("postgresql://") + credentials + QStringLiteral("@/") + database + QStringLiteral("?host=")
        + QString::fromUtf8(QUrl::toPercentEncoding(socketFolder_)) + QStringLiteral("&port=") + QString::number(port_);
}

QString PostgresServer::logPath() const
{
    // pg_ctl start passes this to the server with -l, inside root_, so it goes away with the
    // temporary folder.
    return root_ + QStringLiteral("/server.log");
}
