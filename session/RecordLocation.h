#pragma once

#include <QString>

// Where the record of routers lives: a SQLite file, or a PostgreSQL database named by a
// libpq connection URI (postgresql://user@host:5432/dbname?sslmode=require).
//
// A URI may carry a password (after the user name, or as ?password=). It goes to the
// driver and nowhere else: every text meant for a person (display(), messages, logs)
// shows it as ********. Credentials are better left to libpq's usual sources
// (PGPASSWORD, ~/.pgpass, a service file), which this class never reads itself.
class RecordLocation
{
public:
    enum class Kind { None, File, Server };

    RecordLocation() = default;

    // What --record or the window's setting holds; Kind::None with the reason in English
    // when it is neither a file name nor a URI this program can pass on.
    static RecordLocation parse(const QString& text, QString& why);
    static RecordLocation file(const QString& path);
    // record.sqlite in the folder below. The window and kesp-cli share it, so a change
    // made in one shows in the other's history.
    static RecordLocation defaultFile();
    // $XDG_DATA_HOME/kesp-configurator (~/.local/share/kesp-configurator): the window's
    // own data folder, named once here so that kesp-cli, whose application name differs,
    // finds the same record.
    static QString defaultFolder();

    Kind kind() const { return kind_; }
    bool isServer() const { return kind_ == Kind::Server; }
    // Kind::File: the file's path as given.
    const QString& filePath() const { return path_; }

    // Kind::Server: libpq's keyword/value pairs for everything but the password, quoted
    // as conninfo quotes them (Qt's PostgreSQL driver appends them to its own).
    const QString& connectOptions() const { return options_; }
    // Kind::Server: empty when libpq is to find it (PGPASSWORD, ~/.pgpass, ...).
    const QString& password() const { return password_; }

    // For people: the path, or the URI with its password as ********.
    QString display() const;
    // Which server, user and database, without the password: the same for every URI that
    // reaches the same database as the same user, whatever options it carries. What waits
    // for a server in the outbox is kept under this name.
    const QString& destination() const { return destination_; }

    // Any text with the passwords of postgresql:// URIs and of password=... pairs in it
    // as ********.
    static QString masked(const QString& text);
    // A message of the driver or the server, masked, and with this location's password
    // taken out wherever it stands.
    QString scrubbed(const QString& message) const;

private:
    Kind kind_ = Kind::None;
    QString text_;
    QString path_;
    QString options_;
    QString password_;
    QString destination_;
};
