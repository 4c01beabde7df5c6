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
        Exists,        // a file of that name is there and was to be kept
        CannotWrite,   // detail: the system's reason
    };

    // What becomes of a file already under the name: replaced, or kept and the write
    // refused (decided when the new file takes the name, so a file that appears
    // meanwhile is kept as well).
    enum class Existing { Replace, Keep };

    struct Refusal
    {
        Problem problem = Problem::None;
        QString detail;
    };

    // ownerOnly: readable and writable by its owner only, from the first byte on (for a
    // file that holds secrets). Otherwise the file keeps the permissions of the one it
    // replaces, or gets the usual ones for a new file.
    static bool write(const QString& fileName, const QByteArray& bytes, bool ownerOnly, Refusal& refusal,
                      Existing existing = Existing::Replace);

    // The refusal in English, for the command-line tool, with the file's name.
    static QString text(const QString& fileName, const Refusal& refusal);
};
