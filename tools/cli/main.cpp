/*
 * Entry point of kesp-cli. It silences the kesp log categories and answers --help and --version
 * itself. For any other command it gives the name to Say, so problem lines carry it. It then hands
 * the whole argument list to that command's run function, whose result is the exit status.
 */
#include "ConfigurationCommands.h"
#include "DiscoverCommand.h"
#include "ExitStatus.h"
#include "FirmwareCommand.h"
#include "LabelsCommand.h"
#include "HistoryCommand.h"
#include "RecordCommand.h"
#include "RestoreCommand.h"
#include "RolloutCommand.h"
#include "Say.h"
#include "StatusCommand.h"

#include <kesp/ToolVersion.h>
#include <model/OutsideText.h>

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

namespace {

// Goes to stdout for --help, and to stderr with a usage status when no command or an unknown one
// is given.
const char usage[] =
    "usage: kesp-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  discover   listen for routers and print each announcement\n"
    "  get        print a router's configuration, or save it to a file\n"
    "  status     print a router's live status, once or every 2 s\n"
    "  set        change configuration values and read them back\n"
    "  apply      bring a router to a configuration file, writing what differs\n"
    "  diff       compare a router with a configuration file\n"
    "  leave      end a router's configuration mode\n"
    "  firmware   check a firmware image and upload it\n"
    "  rollout    configure router after router from a profile and a units table\n"
    "  labels     write a PDF of hand-over labels for a roll-out's routers\n"
    "  history    list what the record holds; a recorded configuration, differences\n"
    "  record     the roll-outs' progress in the record (summary); send what waits (send)\n"
    "  restore    bring a router back to a configuration the record kept\n"
    "\n"
    "kesp-cli COMMAND --help explains a command's options; kesp-cli --version prints\n"
    "the version. What goes wrong is said in one line on stderr; the link's own\n"
    "diagnostics appear with QT_LOGGING_RULES='kesp.*=true'.\n";

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // The commands say themselves what went wrong, in one line; the controller's and the
    // link's diagnostics would repeat it in other words. QT_LOGGING_RULES still wins.
    QLoggingCategory::setFilterRules(QStringLiteral("kesp.*.debug=false\nkesp.*.info=false\nkesp.*.warning=false"));
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program path, so the command name comes first, as each run function receives it.
    arguments.removeFirst();
    if (arguments.isEmpty() || arguments.first() == "--help" || arguments.first() == "-h") {
        // No arguments at all is a usage error, answered on stderr. An explicit --help or -h is
        // answered on stdout with success.
        std::fputs(usage, arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? ExitStatus::usage : ExitStatus::success;
    }

    // --help and --version are recognised only in first place; after a command name they reach
    // that command instead.
    if (arguments.first() == "--version") {
        std::printf("kesp-cli %s\n", kesp::toolVersion);
        return ExitStatus::success;
    }

    const QString command = arguments.first();
    Say::setCommand(command);
    if (command == "discover")
        return DiscoverCommand::run(arguments);
    if (command == "get")
        return ConfigurationCommands::get(arguments);
    if (command == "status")
        return StatusCommand::run(arguments);
    if (command == "set")
        return ConfigurationCommands::set(arguments);
    // apply and diff share one function, and true makes it compare without writing.
    if (command == "apply")
        return ConfigurationCommands::apply(arguments, false);
    if (command == "diff")
        return ConfigurationCommands::apply(arguments, true);
    if (command == "leave")
        return ConfigurationCommands::leave(arguments);
    if (command == "firmware")
        return FirmwareCommand::run(arguments);
    if (command == "rollout")
        return RolloutCommand::run(arguments);
    if (command == "labels")
        return LabelsCommand::run(arguments);
    if (command == "history")
        return HistoryCommand::run(arguments);
    if (command == "record")
        return RecordCommand::run(arguments);
    if (command == "restore")
        return RestoreCommand::run(arguments);

    // The unknown name is the user's input, so it is escaped with OutsideText::visible before the
    // usage text follows it.
    std::fprintf(stderr, "kesp-cli: unknown command '%s'\n\n%s", qPrintable(OutsideText::visible(command)), usage);
    return ExitStatus::usage;
}
