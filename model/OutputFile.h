#pragma once

#include <QByteArray>
#include <QString>

// A file the program writes for the user (a configuration file, a report), whole or not
// at all: the bytes go to a new file next to it, which then takes the name's place.
//
// Never through a symbolic link: a link planted under the name in a folder others can
// write to would otherwise turn the user's run into a write to whatever file the link
// names. A name that is a link is refused, and the link and what it leads to stay as
// they are; and since the new file replaces the name itself, not what it leads to, a
// link that appears meanwhile is replaced, never written through.
class OutputFile
{
public:
    enum class Problem {
        None,
        SymbolicLink,
        CannotWrite,   // detail: the system's reason
    };

    struct Refusal
    {
        Problem problem = Problem::None;
        QString detail;
    };

    // ownerOnly: readable and writable by its owner only, from the first byte on (for a
    // file that holds secrets). Otherwise the file keeps the permissions of the one it
    // replaces, or gets the usual ones for a new file.
    static bool write(const QString& fileName, const QByteArray& bytes, bool ownerOnly, Refusal& refusal);

    // The refusal in English, for the command-line tool, with the file's name.
    static QString text(const QString& fileName, const Refusal& refusal);
};
