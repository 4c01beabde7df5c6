#pragma once

#include <QString>

class QCommandLineParser;
#include <QStringList>

// Reads a command's arguments with the options it declared: prints its help, or says
// what is wrong with them.
namespace CommandLine {

// True when the command should go on; otherwise exitStatus is what it ends with. The
// description comes before the options in --help; every command's help ends with the
// exit statuses it gives (exitStatuses).
bool parse(QCommandLineParser& parser, const QStringList& arguments, const QString& description,
           const QString& exitStatuses, int& exitStatus);

} // namespace CommandLine
