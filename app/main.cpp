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

#include <cstdio>
#include <cstdlib>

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
    parser.addOption({QStringLiteral("language"),
                      QCoreApplication::translate("main", "Sprache des Fensters: de (Deutsch) oder en (English). "
                                                          "Ohne die Angabe gilt die unter „Erweitert“ gewählte."),
                      QStringLiteral("de|en")});
    // Qt's own options (-platform, -style, ...) are written with one dash and whole words.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

// Whether the arguments ask for --help or --version. Qt's own options (-platform and
// the like) may stand beside them: nothing here refuses an unknown option.
bool asksForHelpOrVersion(const QStringList& arguments)
{
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.parse(arguments);
    return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"));
}

// Prints the help or the version and ends the program. The parser is described only
// now, once Qt's translations are installed, so Qt's own option texts come in German.
[[noreturn]] void answerHelpOrVersion(const QCoreApplication& application)
{
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.parse(application.arguments());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    parser.showVersion();
}

// The language --language names, or the one chosen in the window before; a value that
// names none is refused later, once a language's texts can say so.
WindowLanguage::Language languageOf(const QStringList& arguments)
{
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.parse(arguments);
    if (parser.isSet(QStringLiteral("language"))) {
        if (const auto language = WindowLanguage::fromCode(parser.value(QStringLiteral("language"))))
            return *language;
    }
    return WindowLanguage::remembered();
}

// Exits with status 1 and a message on an option the program does not know or a
// language it does not speak; Qt's own options were taken out of the arguments by the
// application.
void refuseUnknownOptions(QCoreApplication& application)
{
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(application);
    const QString language = parser.value(QStringLiteral("language"));
    if (parser.isSet(QStringLiteral("language")) && !WindowLanguage::fromCode(language)) {
        std::fputs(qPrintable(QCoreApplication::translate("main", "%1: --language nimmt de oder en, nicht „%2“.\n")
                                  .arg(QCoreApplication::applicationName(), language)),
                   stderr);
        std::exit(1);
    }
}

QStringList argumentList(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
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
    // --help and --version only print, so they must work without a display: a plain
    // core application answers them, before a widget application looks for a screen.
    if (asksForHelpOrVersion(argumentList(argc, argv))) {
        QCoreApplication application(argc, argv);
        initKespResources();
        ApplicationSetup::installTranslations(application, languageOf(application.arguments()));
        answerHelpOrVersion(application);
    }

    QtCompat::prepareHighDpi();
    QApplication application(argc, argv);
    initKespResources();
    ApplicationSetup::installTranslations(application, languageOf(application.arguments()));
    refuseUnknownOptions(application);

    MainWindow window;
    // Closing ends the configuration while connected; destroying the window then closes the
    // connection, so an interrupted session still ends the device's configuration mode.
    closeOnTerminationSignal(window);
    window.show();
    return application.exec();
}
