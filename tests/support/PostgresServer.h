#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// A PostgreSQL server of the test's own: a cluster made by initdb in a temporary folder,
// listening only on a Unix socket in that folder, stopped and removed at the end. It runs
// as an unprivileged user, as PostgreSQL insists: as root (the tests run as root here and
// in CI) as the user "postgres" that Debian's package makes, through runuser.
//
// Logins need a password (SCRAM), so a test sees credentials travel the way they do to a
// real server. Qt Core only, so that the benchmarks use it too.
class PostgresServer
{
public:
    struct Options
    {
        // Off for tests: no fsync, no full page writes; a crash of the machine may lose
        // the test's data, which nobody keeps. On for benchmarks, to measure what a
        // server that keeps its data costs.
        bool durable = false;
    };

    static constexpr const char* superuser = "postgres";
    static constexpr const char* superuserPassword = "rig-superuser-secret";

    explicit PostgresServer(Options options);
    PostgresServer() : PostgresServer(Options{}) {}
    // Stops it at once (immediate shutdown) and removes the folder.
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Makes the cluster the first time, then starts the server and waits until it takes
    // connections; false with why() when it cannot run on this machine.
    bool start();
    // A fast shutdown, as when the server's machine goes down cleanly; the data stays for
    // start().
    bool stop();
    bool running() const { return running_; }
    const QString& why() const { return why_; }

    // Makes a login role with this password and a database it owns.
    bool createDatabase(const QString& name, const QString& owner, const QString& password);
    // Runs SQL as the superuser in a database; its output (psql -At), nothing on failure
    // (why() says why).
    std::optional<QString> sql(const QString& database, const QString& statement);

    // Everything the database holds, as pg_dump writes it; nothing on failure.
    std::optional<QString> dump(const QString& database);

    // postgresql://USER[:PASSWORD]@/DATABASE?host=SOCKETFOLDER&port=PORT
    QString uri(const QString& database, const QString& user, const QString& password = {}) const;
    const QString& socketFolder() const { return socketFolder_; }
    int port() const { return port_; }
    // The server's own log: a test looks in it for what must never be logged.
    QString logPath() const;

private:
    // Runs a program of the server's as its user; its stdout, or nothing with why().
    std::optional<QString> run(const QString& program, const QStringList& arguments,
                               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                               int timeoutMs = 120000);
    bool initialise();
    // A client program of the server's, as its superuser.
    std::optional<QString> client(const QString& program, const QStringList& arguments);

    Options options_;
    QTemporaryDir folder_;
    QString binaries_;
    QString runAs_;
    QString runuser_;
    QString root_;
    QString socketFolder_;
    int port_ = 5432;
    bool initialised_ = false;
    bool running_ = false;
    QString why_;
};
