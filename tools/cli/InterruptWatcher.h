#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a Qt signal, so that a command can end its connection
// cleanly (the configuration ended, the close frame) when the user presses Ctrl-C.
class InterruptWatcher : public QObject
{
    Q_OBJECT

public:
    explicit InterruptWatcher(QObject* parent = nullptr);
    ~InterruptWatcher() override;

    bool interrupted() const { return interrupted_; }

signals:
    void interruptRequested();

private:
    void onReadable();

    QSocketNotifier* notifier_ = nullptr;
    bool interrupted_ = false;
};
