#include "DiscoverCommand.h"
#include "ExitStatus.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

const char usage[] =
    "usage: kesp-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  discover   listen for routers and print each announcement\n"
    "\n"
    "kesp-cli COMMAND --help explains a command's options.\n";

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.isEmpty() || arguments.first() == "--help" || arguments.first() == "-h") {
        std::fputs(usage, arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? ExitStatus::usage : ExitStatus::success;
    }

    const QString command = arguments.first();
    if (command == "discover")
        return DiscoverCommand::run(arguments);

    std::fprintf(stderr, "kesp-cli: unknown command '%s'\n\n%s", qPrintable(command), usage);
    return ExitStatus::usage;
}
