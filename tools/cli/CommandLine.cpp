/*
 * Sets the parser's help text to the description followed by the exit statuses, then parses the
 * arguments once. A parse error goes to Say::problem with the usage status, and --help prints to
 * standard output with success; in both cases false tells the caller to stop.
 */
#include "CommandLine.h"

#include "ExitStatus.h"
#include "Say.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

bool CommandLine::parse(QCommandLineParser& parser, const QStringList& arguments, const QString& description,
                        const QString& exitStatuses, int& exitStatus)
{
    parser.setApplicationDescription(description + QStringLiteral("\n") + exitStatuses);
    parser.addHelpOption();
    if (!parser.parse(arguments)) {
        Say::problem(parser.errorText() + QStringLiteral(" (try --help)"));
        exitStatus = ExitStatus::usage;
        return false;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        exitStatus = ExitStatus::success;
        return false;
    }
    return true;
}
