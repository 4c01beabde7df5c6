#pragma once

#include <QObject>

#include <cstddef>
#include <functional>

namespace boost::asio {
class io_context;
}

// Runs the link's io_context on the Qt thread that owns it, from a timer: the window
// and kesp-cli have one thread, and the link's handlers must run on it.
//
// Polling never blocks the thread, and its pace follows the work: often while handlers
// run, less often after a quiet while (each wake-up costs), and back-to-back while an
// image leaves or its result is awaited, when each tick waits on the socket for a
// short slice instead. After each tick the owner gets its turn (progress, deadlines).
class LinkPump : public QObject
{
    Q_OBJECT

public:
    struct Owner
    {
        // How many events wait for delivery: a tick stops reading when they pile up.
        std::function<std::size_t()> queuedEvents;
        // An image is leaving or its result is awaited.
        std::function<bool()> uploading;
        // Runs after every tick.
        std::function<void()> afterTick;
    };

    LinkPump(boost::asio::io_context& io, Owner owner, QObject* parent = nullptr);

    // Work of ours was queued: poll often again.
    void busy();
    // An upload has begun: ticks follow each other without a pause.
    void uploadBegan();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    std::size_t runSlice();
    bool waitForSocket();
    void setInterval(int ms);

    boost::asio::io_context& io_;
    Owner owner_;
    int timer_ = 0;
    int intervalMs_ = -1;
    int idlePolls_ = 0;
};
