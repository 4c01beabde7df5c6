#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// The simulated router as a child process on a free port of ::1, with its frame log in
// a temporary folder, so a test sees the bytes that crossed the wire.
class SimulatorProcess
{
public:
    // Arguments beyond the defaults: a free TCP port, no announcements, a log with payloads.
    explicit SimulatorProcess(QStringList extraArguments = {});
    // Kills it (SIGKILL): no close frame, no wait.
    ~SimulatorProcess();

    // Starts it and waits for its "ready" line; false (with a test warning) otherwise.
    bool start();
    // SIGTERM, then the exit code; -1 when it did not end by itself within 10 s.
    int terminate();

    quint16 port() const { return port_; }
    QString uri() const;
    QString logPath() const;

    // Every event logged so far, in order.
    QList<QJsonObject> events() const;
    // Events of one kind ("recv", "send", "close-frame", ...), optionally of one primitive.
    QList<QJsonObject> events(const QString& event, const QString& primitive = {}) const;

    static QString executable();

private:
    QStringList arguments_;
    QTemporaryDir directory_;
    QProcess process_;
    quint16 port_ = 0;
};

// Runs pump() until condition() holds or timeoutMs pass; returns condition().
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs, const std::function<void()>& pump);
