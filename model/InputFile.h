#pragma once

#include <QByteArray>
#include <QString>

class QFile;

#include <optional>

// A file from outside the program (a configuration file, a table a user picked) read
// into memory whole, in bounded time and space whatever the name leads to. Only a
// regular file is read: a FIFO, a device, a socket or a folder is refused without
// waiting for it (a FIFO nobody writes to would block for ever, /dev/zero would fill
// the memory), and so is a file larger than the limit. What a symbolic link leads to
// counts, not the link.
class InputFile
{
public:
    enum class Problem {
        None,
        CannotOpen,       // detail: the system's reason
        NotRegularFile,   // detail: what it is instead ("a folder", "a FIFO", ...)
        TooLarge,         // detail: the limit in bytes
        CannotRead,       // detail: the system's reason
    };

    struct Refusal
    {
        Problem problem = Problem::None;
        QString detail;
    };

    static std::optional<QByteArray> read(const QString& fileName, qint64 limit, Refusal& refusal);
    // Opens a regular file for reading, refusing anything else as read() does, for a
    // reader that takes it on from there (a firmware image is mapped, not read whole).
    static bool open(const QString& fileName, QFile& file, Refusal& refusal);

    // The refusal in English, for the command-line tool, without the file's name.
    static QString text(const Refusal& refusal);
};
