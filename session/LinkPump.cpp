#include "LinkPump.h"

#include <boost/asio/io_context.hpp>

#include <QTimerEvent>

#include <chrono>

namespace {

// Running the io_context for a slice from a 0 ms timer would spin a whole core. While
// handlers run (an upload, answers) it is polled often; after a quiet while less often,
// since each wake-up costs: measured about 0.9 % of a core at 5 ms. An operation of
// ours makes it busy again at once.
constexpr int busyIntervalMs = 5;
constexpr int quietIntervalMs = 25;
constexpr int quietAfterIdlePolls = 40;
// The longest the thread waits for the socket in one tick while an image leaves or its
// result is awaited.
constexpr std::chrono::milliseconds uploadSlice{10};
// Otherwise each tick runs ready handlers for at most this long. A router that sends
// faster than we read always has another handler ready; without a bound the window
// would never repaint, the answer deadlines would never be checked and Ctrl-C would
// not reach kesp-cli. A few ms keep the window smooth and still read megabytes a tick.
constexpr std::chrono::milliseconds pumpSlice{4};
// ... and stops early once this many events wait for delivery, so what a tick reads is
// handed on before more is read. Only device reports and awaited answers are queued,
// so the queue holds at most this many reports of up to 256 bytes besides the answers.
constexpr std::size_t maxQueuedEvents = 256;

} // namespace

LinkPump::LinkPump(boost::asio::io_context& io, Owner owner, QObject* parent)
    : QObject(parent)
    , io_(io)
    , owner_(std::move(owner))
{
    setInterval(busyIntervalMs);
}

void LinkPump::busy()
{
    idlePolls_ = 0;
    setInterval(busyIntervalMs);
}

void LinkPump::uploadBegan()
{
    setInterval(0);
}

void LinkPump::timerEvent(QTimerEvent*)
{
    io_.restart();
    if (owner_.uploading()) {
        const bool stillWorking = waitForSocket();
        owner_.afterTick();
        setInterval(stillWorking && owner_.uploading() ? 0 : busyIntervalMs);
        return;
    }
    if (runSlice() > 0)
        busy();
    else if (++idlePolls_ == quietAfterIdlePolls)
        setInterval(quietIntervalMs);
    owner_.afterTick();
}

bool LinkPump::waitForSocket()
{
    // While an image leaves and its result is awaited, each tick waits for the socket
    // instead of polling it: between polls a few ms apart the socket would drain and
    // stand idle, which cost a third of the throughput. The tick ends as soon as it has
    // queued an event, so the router's result does not sit out the slice; the GUI gets
    // its turn between ticks.
    const auto end = std::chrono::steady_clock::now() + uploadSlice;
    const std::size_t queued = owner_.queuedEvents();
    while (owner_.queuedEvents() == queued && io_.run_one_until(end) > 0) {
    }
    // Out of work (the link has ended): there is nothing to wait for, and a 0 ms timer
    // would spin.
    return !io_.stopped();
}

std::size_t LinkPump::runSlice()
{
    const auto end = std::chrono::steady_clock::now() + pumpSlice;
    std::size_t ran = 0;
    while (io_.poll_one() > 0) {
        ++ran;
        if (owner_.queuedEvents() >= maxQueuedEvents || std::chrono::steady_clock::now() >= end)
            break;
    }
    return ran;
}

void LinkPump::setInterval(int ms)
{
    if (ms == intervalMs_)
        return;
    if (timer_ != 0)
        killTimer(timer_);
    timer_ = startTimer(ms, Qt::CoarseTimer);
    intervalMs_ = ms;
}
