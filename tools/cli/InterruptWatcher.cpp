/*
 * Turns SIGINT and SIGTERM into a Qt signal through a socket pair. The handler writes one byte to
 * one end; a QSocketNotifier on the other end wakes the event loop, and onReadable then sets
 * interrupted_ and emits interruptRequested. The pair lives at file scope, so every watcher object
 * shares it.
 */
#include "InterruptWatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may only write to a descriptor; the event loop reads the other end.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // The result is ignored; a signal handler has no way to report a failed write.
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

InterruptWatcher::InterruptWatcher(QObject* parent)
    : QObject(parent)
{
    // If the pair cannot be made, no handler is installed, the signals keep their default action
    // and interrupted stays false.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, &InterruptWatcher::onReadable);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls cut short by the signal resume rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

InterruptWatcher::~InterruptWatcher()
{
    // Restores the default action, so Ctrl-C ends the program as usual once the watcher is gone.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

void InterruptWatcher::onReadable()
{
    char byte;
    // Reads one byte per wakeup to drain what the handler wrote before signalling the request.
    [[maybe_unused]] const auto read = ::read(signalPipe[1], &byte, 1);
    interrupted_ = true;
    emit interruptRequested();
}
