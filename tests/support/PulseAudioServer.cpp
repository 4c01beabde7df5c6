/*
 * Runs a private pulseaudio daemon for one test. start() checks that the three programs exist,
 * points the daemon's home and XDG folders and its log into the temporary folder, loads a null
 * sink and a Unix socket there, asks pactl until the daemon answers, and only then sets
 * PULSE_SERVER for this process. address() and answers() share the socket path under folder_,
 * output() reads the log the daemon writes beside it, and the destructor stops the daemon only if
 * start() got it running.
 */
#include "PulseAudioServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

// The XXXXXX is replaced by QTemporaryDir with a unique name, so two servers never share a socket
// or a log.
PulseAudioServer::PulseAudioServer(int sampleRate)
    : sampleRate_(sampleRate)
    , folder_(QDir::tempPath() + QStringLiteral("/kesp-pulse-XXXXXX"))
{
}

PulseAudioServer::~PulseAudioServer()
{
    // Nothing to stop when start() failed before launching the daemon, or when the daemon already
    // ended after its idle time.
    if (daemon_.state() == QProcess::NotRunning)
        return;
    // SIGTERM first, so the daemon can remove its socket; SIGKILL only if it is still there after
    // 5 s.
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
}

QString PulseAudioServer::address() const
{
    // With the folder /tmp/kesp-pulse-abc123 this gives unix:/tmp/kesp-pulse-abc123/native, the
    // same path start() hands to the native protocol module.
    return QStringLiteral("unix:") + folder_.filePath(QStringLiteral("native"));
}

QString PulseAudioServer::monitorName()
{
    // Gives "kesp_test.monitor", the monitor source that comes with the null sink start() loads.
    return QLatin1String(sinkName) + QStringLiteral(".monitor");
}

QString PulseAudioServer::output() const
{
    QFile log(folder_.filePath(QStringLiteral("pulseaudio.log")));
    // Empty when the log cannot be opened, as before the daemon was launched.
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

bool PulseAudioServer::answers()
{
    // The probe is a full pactl info round trip: a timeout, a crash or a non-zero exit all count
    // as not answering.
    QProcess info;
    info.start(QStringLiteral("pactl"), {QStringLiteral("--server"), address(), QStringLiteral("info")});
    return info.waitForFinished(5000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
}

bool PulseAudioServer::start(QString* whyNot)
{
    // The first missing program is the one reported; parec is checked here because SinkRecorder
    // runs it against this server.
    for (const char* program : {"pulseaudio", "pactl", "parec"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty()) {
            *whyNot = QStringLiteral("no %1 on this machine (Debian packages pulseaudio and pulseaudio-utils)")
                          .arg(QLatin1String(program));
            return false;
        }
    }
    if (!folder_.isValid()) {
        *whyNot = QStringLiteral("no temporary folder for the sound server");
        return false;
    }
    // Its cookie, configuration and state go to the test's folder, not to the home folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        environment.insert(QLatin1String(name), folder_.path());
    // Dropped from the daemon's environment so that a desktop session's server address and session
    // bus do not reach it.
    environment.remove(QStringLiteral("PULSE_SERVER"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    daemon_.setProcessEnvironment(environment);
    // To a file: a pipe nobody reads would stop the daemon once it is full.
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    // With merged channels, stderr, where --log-target=stderr sends the log, ends up in
    // pulseaudio.log, which output() reads.
    daemon_.setStandardOutputFile(folder_.filePath(QStringLiteral("pulseaudio.log")));
    // It ends by itself a minute after its last client left, so that a test that
    // crashes leaves no daemon behind; a test keeps it busy from its first connection.
    daemon_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
                   QStringLiteral("--exit-idle-time=60"), QStringLiteral("--disallow-exit=yes"),
                   QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-target=stderr"),
                   QStringLiteral("-L"),
                   QStringLiteral("module-null-sink sink_name=%1 rate=%2 channels=1 format=s16le")
                       .arg(QLatin1String(sinkName))
                       .arg(sampleRate_),
                   QStringLiteral("-L"),
                   QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1")
                       .arg(folder_.filePath(QStringLiteral("native")))});
    // This only means the process was launched; its socket may not exist yet, hence the loop
    // below.
    if (!daemon_.waitForStarted(5000)) {
        *whyNot = QStringLiteral("pulseaudio did not start: %1").arg(daemon_.errorString());
        return false;
    }
    // It takes a moment to open its socket; asked until it answers.
    const QDeadlineTimer deadline(15000);
    // Polls every 50 ms for up to 15 s; since each pactl call may take up to 5 s, the wait can run
    // past the deadline. A daemon that exited stops the loop at once, and its log becomes the
    // reason.
    while (!answers()) {
        if (daemon_.state() == QProcess::NotRunning || deadline.hasExpired()) {
            *whyNot = QStringLiteral("pulseaudio did not come up: %1").arg(output());
            return false;
        }
        QThread::msleep(50);
    }
    // Set only once the daemon answers, so a failed start leaves the process environment as it
    // was; programs started from here on inherit it.
    qputenv("PULSE_SERVER", address().toLocal8Bit());
    return true;
}
