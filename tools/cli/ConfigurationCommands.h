#pragma once

#include <QStringList>

class DeviceSession;
class QCommandLineParser;

// kesp-cli get, status, set and leave: read, watch and change a router's configuration.
// Each takes the arguments from its own name on and returns the exit status.
class ConfigurationCommands
{
public:
    static int get(const QStringList& arguments);
    static int status(const QStringList& arguments);
    static int set(const QStringList& arguments);
    static int leave(const QStringList& arguments);

    // Parses a command's arguments with the connection options added; prints help or
    // the error. True when the command should go on; otherwise exitStatus is set.
    static bool parse(QCommandLineParser& parser, const QStringList& arguments, const char* command,
                      const char* description, DeviceSession& session, int& exitStatus);
};
