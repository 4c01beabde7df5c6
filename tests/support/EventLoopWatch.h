#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The longest the event loop went without running a 20 ms timer, while it lives: a
// loop frozen by a router that sends faster than we read shows as a gap of seconds.
class EventLoopWatch : public QObject
{
public:
    EventLoopWatch()
    {
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            longestGap = qMax(longestGap, sinceTick.restart());
            ++ticks;
        });
        sinceTick.start();
        timer.start(20);
    }
    qint64 longestGap = 0;
    int ticks = 0;

private:
    QTimer timer;
    QElapsedTimer sinceTick;
};
