/*
 * Runs the device simulator, whose path KESP_DEVICE_SIM fixes at build time, as a child listening
 * on ::1 on a port it chooses itself. start() launches it with its log in the temporary folder and
 * reads stdout until the "ready port=N" line, after which port() and uri() say where to connect.
 * events() parses that log as one JSON object per line, and terminate() or the destructor ends the
 * child. pumpUntil is a free helper that repeats a caller's pump until a condition holds or time
 * runs out.
 */
#include "SimulatorProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QtTest>

#include <signal.h>

SimulatorProcess::SimulatorProcess(QStringList extraArguments)
    : arguments_(std::move(extraArguments))
{
    // The simulator's stderr goes straight to the test's output, while stdout stays readable here
    // for the ready line.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

SimulatorProcess::~SimulatorProcess()
{
    // Gone at once, as a router whose cable is pulled. Ended with SIGTERM it would send
    // its close frame and give the client half a second to answer, which a client of
    // this process, whose event loop no longer runs, cannot: every test would wait that
    // long at its end. Tests that follow the simulator's own ending call terminate().
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString SimulatorProcess::executable()
{
    return QStringLiteral(KESP_DEVICE_SIM);
}

bool SimulatorProcess::start()
{
    // Port 0 makes the simulator pick a free port, which it reports in the ready line; extra
    // arguments come after these defaults.
    QStringList arguments{"--exit-with-parent", "--listen", "::1", "--port", "0", "--announce-interval", "0",
                          "--log", logPath(), "--log-payloads"};
    arguments += arguments_;
    process_.start(executable(), arguments);
    if (!process_.waitForStarted(10000)) {
        qWarning() << "simulator did not start:" << process_.errorString();
        return false;
    }
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // A line may already be buffered from an earlier read, so that is checked before waiting
        // up to 200 ms; lines other than the ready line are read and dropped.
        if (process_.canReadLine() || process_.waitForReadyRead(200)) {
            const QByteArray line = process_.readLine().trimmed();
            if (line.startsWith("ready port=")) {
                // mid(11) skips the 11 characters of "ready port="; "ready port=40123" gives
                // 40123, and a value that is not a valid port gives 0, so start() fails.
                port_ = line.mid(11).toUShort();
                return port_ != 0;
            }
        }
        if (process_.state() == QProcess::NotRunning)
            break;
    }
    qWarning() << "simulator did not report ready; arguments" << arguments;
    return false;
}

int SimulatorProcess::terminate()
{
    // Already ended: the exit code QProcess recorded for it.
    if (process_.state() == QProcess::NotRunning)
        return process_.exitCode();
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
        // -1 when it had to be killed, and below when it died from a signal.
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QString SimulatorProcess::uri() const
{
    return QStringLiteral("wss://[::1]:%1").arg(port_);
}

QString SimulatorProcess::logPath() const
{
    // The same file start() passes with --log.
    return directory_.filePath("device.log");
}

QList<QJsonObject> SimulatorProcess::events() const
{
    QList<QJsonObject> result;
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return result;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // The last line may still be half written; it is left for a later call.
        if (!line.endsWith('\n'))
            break; // still being written
        // A line that is not a JSON object gives an empty object, which is still appended, so the
        // list keeps one entry per line.
        result.append(QJsonDocument::fromJson(line).object());
    }
    return result;
}

QList<QJsonObject> SimulatorProcess::events(const QString& event, const QString& primitive) const
{
    QList<QJsonObject> result;
    for (const QJsonObject& object : events()) {
        // An empty primitive matches every event of the kind.
        if (object.value("event").toString() == event
            && (primitive.isEmpty() || object.value("primitive").toString() == primitive))
            result.append(object);
    }
    return result;
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs, const std::function<void()>& pump)
{
    QDeadlineTimer deadline(timeoutMs);
    // A condition already true returns without pumping; the deadline is checked only between
    // pumps, so a slow pump can run past it.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        pump();
    }
    return true;
}
