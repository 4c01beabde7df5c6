// The program entry: the application, the one window, and a clean end on SIGINT and
// SIGTERM, which close the window as its close button does.
#include "MainWindow.h"

#include <resources/KespResources.h>

#include <QApplication>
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

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication application(argc, argv);
    initKespResources();

    MainWindow window;
    // Closing sends LCFG while connected; destroying the window then closes the
    // connection, so an interrupted session still ends the device's configuration mode.
    closeOnTerminationSignal(window);
    window.show();
    return application.exec();
}
