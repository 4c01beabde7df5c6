#pragma once

#include <QString>

// The folder a file dialog starts in: the one last used for that kind of file, kept in
// the user's settings across runs, or the home folder before there is one.
class RecentFolders
{
public:
    enum class Kind {
        Configuration,   // configuration files saved and loaded, roll-out profiles
        Firmware,        // firmware images
        Table,           // roll-out units tables
        Report,          // roll-out reports
        Labels,          // label sheets
    };

    static QString folder(Kind kind);
    // Remembers the folder of a file the user chose; an empty name (cancelled) changes
    // nothing.
    static void remember(Kind kind, const QString& fileName);
    // A file of that name in the folder last used for its kind.
    static QString suggest(Kind kind, const QString& name);
};
