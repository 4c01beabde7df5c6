#pragma once

#include <QProcess>
#include <QVector>

class PulseAudioServer;

// Records what a PulseAudioServer's sink plays, from its monitor with parec, as 16-bit
// mono samples at the sink's rate: the sound exactly as the program handed it over,
// gaps and all.
class SinkRecorder
{
public:
    explicit SinkRecorder(const PulseAudioServer& server);
    ~SinkRecorder();

    // Starts parec and waits until the first samples arrive, so that nothing played after
    // it returns is missed; false when parec does not start or stays silent.
    bool start();
    // Everything recorded so far; the recording goes on.
    const QVector<qint16>& samples();
    // Stops parec; samples() keeps the recording.
    void stop();

    QString errors() const { return errors_; }

private:
    void collect();

    const PulseAudioServer& server_;
    QProcess parec_;
    QByteArray pending_;
    QVector<qint16> samples_;
    QString errors_;
};
