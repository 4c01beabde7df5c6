// The program entry: the command line, the application, the one window, and a clean
// end on SIGINT and SIGTERM, which close the window as its close button does.
#include "ApplicationSetup.h"
#include "MainWindow.h"

#include <kesp/ToolVersion.h>
#include <resources/KespResources.h>
#include <widgets/QtCompat.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A signal handler may only do async-signal-safe things, so it writes one byte into a
// pipe and the event loop does the rest when the read end becomes readable.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

bool installTerminationHandlers()
{
    if (::pipe(signalPipe) != 0)
        return false;
    for (int fd : signalPipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void closeOnTerminationSignal(QWidget& window)
{
    if (!installTerminationHandlers())
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char bytes[16];
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], bytes, sizeof bytes);
        window.close();
        // A message box open at that moment runs an event loop of its own and would keep
        // the program alive; exit() ends every running loop, the box's included.
        QCoreApplication::exit(0);
    });
}

} // namespace
#else
namespace {
// Windows ends a GUI program through its window messages, which close the window anyway.
void closeOnTerminationSignal(QWidget&) {}
} // namespace
#endif

namespace {

void describeCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QCoreApplication::translate(
        "main", "Richtet einen KESP Rovured M ein, der über Port 2 mit diesem PC verbunden ist. "
                "Drücken Sie kurz die Konfigurationstaste am Gerät; der Assistent findet es von selbst."));
    parser.addHelpOption();
    parser.addVersionOption();
    // Qt's own options (-platform, -style, ...) are written with one dash and whole words.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

// --help and --version only print, so they must work without a display: they are
// answered with a plain core application, before a widget application would
// look for a screen and fail.
bool asksOnlyForText(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    describeCommandLine(parser);
    // Unknown options (Qt's own among them) are reported later, by process().
    parser.parse(arguments);
    return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"));
}

void processCommandLine(QCoreApplication& application)
{
    QCommandLineParser parser;
    describeCommandLine(parser);
    // Prints the help or the version and exits, or exits with status 1 on an unknown
    // option; Qt's own options were taken out of the arguments by the application.
    parser.process(application);
}

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("kesp-configurator"));
    QCoreApplication::setApplicationVersion(QLatin1String(kesp::toolVersion));
}

} // namespace

int main(int argc, char* argv[])
{
    nameApplication();
    if (asksOnlyForText(argc, argv)) {
        QCoreApplication application(argc, argv);
        ApplicationSetup::installQtTranslations(application);
        processCommandLine(application);
        return 0;
    }

    QtCompat::prepareHighDpi();
    QApplication application(argc, argv);
    ApplicationSetup::installQtTranslations(application);
    processCommandLine(application);
    initKespResources();

    MainWindow window;
    // Closing sends LCFG while connected; destroying the window then closes the
    // connection, so an interrupted session still ends the device's configuration mode.
    closeOnTerminationSignal(window);
    window.show();
    return application.exec();
}
