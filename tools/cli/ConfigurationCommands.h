#pragma once

#include <QString>
#include <QStringList>

class DeviceSession;
class QCommandLineParser;

// kesp-cli get, set, apply, diff and leave: read and change a router's configuration,
// save it to a file and bring a router to a file. Each takes the arguments from its own
// name on and returns the exit status.
class ConfigurationCommands
{
public:
    static int get(const QStringList& arguments);
    static int set(const QStringList& arguments);
    // apply FILE [--dry-run]; diff FILE is apply with dryRun set.
    static int apply(const QStringList& arguments, bool dryRun);
    static int leave(const QStringList& arguments);

    // Parses a command's arguments with the connection options added; prints help or
    // the error. True when the command should go on; otherwise exitStatus is set.
    // yesHelp: what --yes does for the command, when more than the usual.
    static bool parse(QCommandLineParser& parser, const QStringList& arguments, const char* description,
                      DeviceSession& session, int& exitStatus, const QString& yesHelp = {});
};
