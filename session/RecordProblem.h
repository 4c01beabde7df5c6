#pragma once

#include <QCoreApplication>
#include <QString>

// Why the record of routers cannot be used: which record (as shown to people: a path
// with its hidden characters escaped, a URI with its password masked), what is wrong,
// and the few facts that say more. English for kesp-cli and the logs (text()), German
// for the window (sentence()), from this one home. A caller that gets one goes on
// without recording and says so; a roll-out, whose record is its job, stops.
class RecordProblem
{
    Q_DECLARE_TR_FUNCTIONS(RecordProblem)

public:
    enum class Kind {
        None,
        BadLocation,      // detail: what is wrong with the name or URI
        Missing,          // only when reading: nothing was recorded there yet
        SymbolicLink,
        NotAFile,         // detail: "folder" or "special file"
        CannotCreate,     // detail: the system's reason
        ReadOnly,
        Locked,           // detail: the seconds waited
        Corrupt,          // detail: the database's words
        ForeignDatabase,  // a SQLite database of another program
        NewerSchema,      // detail: the version found
        DriverMissing,    // detail: the Qt SQL driver's name
        CannotConnect,    // detail: the server's or libpq's words, password taken out
        Unreachable,      // the server stopped answering; detail as above
        Statement,        // the database refused a statement; detail: its words
    };

    // What a caller does about it, for the words that end the message.
    enum class Consequence { None, GoingOn };

    RecordProblem() = default;
    RecordProblem(Kind kind, QString where, QString detail = {})
        : kind_(kind), where_(std::move(where)), detail_(std::move(detail))
    {
    }

    bool isEmpty() const { return kind_ == Kind::None; }
    Kind kind() const { return kind_; }
    const QString& where() const { return where_; }
    const QString& detail() const { return detail_; }

    // "record /home/anna/.local/share/kesp-configurator/record.sqlite is locked by another
    // program (waited 5 s)"; with GoingOn "...; going on without recording".
    QString text(Consequence consequence = Consequence::None) const;
    // The same in German for a message box.
    QString sentence(Consequence consequence = Consequence::None) const;

private:
    Kind kind_ = Kind::None;
    QString where_;
    QString detail_;
};
