/*
 * Records a PulseAudioServer's null-sink monitor by running parec and turning its raw stdout into
 * samples. start() launches parec and waits for its first output, samples() takes in whatever has
 * arrived, and stop() takes in output before and after ending parec. collect() is the one place
 * bytes become samples. server_ is a reference, so the server must outlive the recorder.
 */
#include "SinkRecorder.h"

#include "PulseAudioServer.h"

#include <QtEndian>

SinkRecorder::SinkRecorder(const PulseAudioServer& server) : server_(server) {}

SinkRecorder::~SinkRecorder()
{
    // stop() does nothing when parec never ran or has already ended.
    stop();
}

bool SinkRecorder::start()
{
    // Raw samples in the sink's own format, so nothing is converted or resampled, and a
    // short latency, so that the recording is current when samples() is asked.
    parec_.start(QStringLiteral("parec"),
                 {QStringLiteral("--server=%1").arg(server_.address()),
                  QStringLiteral("--device=%1").arg(PulseAudioServer::monitorName()), QStringLiteral("--raw"),
                  QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(server_.sampleRate()),
                  QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    if (!parec_.waitForStarted(5000)) {
        errors_ = parec_.errorString();
        return false;
    }
    // The first bytes show that parec is connected and recording; on a timeout its stderr holds
    // the reason.
    if (!parec_.waitForReadyRead(10000)) {
        errors_ = QString::fromLocal8Bit(parec_.readAllStandardError());
        return false;
    }
    collect();
    return true;
}

void SinkRecorder::collect()
{
    pending_ += parec_.readAllStandardOutput();
    // Seven pending bytes give three samples; the seventh byte waits in pending_ for its partner.
    const int count = pending_.size() / 2;
    const int first = samples_.size();
    samples_.resize(first + count);
    for (int i = 0; i < count; ++i)
        samples_[first + i] = qFromLittleEndian<qint16>(pending_.constData() + 2 * i);
    pending_.remove(0, count * 2);
}

const QVector<qint16>& SinkRecorder::samples()
{
    // A zero wait lets QProcess read what the pipe already holds, without blocking.
    if (parec_.state() == QProcess::Running)
        parec_.waitForReadyRead(0);
    collect();
    return samples_;
}

void SinkRecorder::stop()
{
    if (parec_.state() == QProcess::NotRunning)
        return;
    // Taken in before the signal, and again after the exit for what remained in the pipe.
    collect();
    parec_.terminate();
    if (!parec_.waitForFinished(5000)) {
        parec_.kill();
        parec_.waitForFinished(5000);
    }
    collect();
    // Appended, so an earlier error is kept.
    errors_ += QString::fromLocal8Bit(parec_.readAllStandardError());
}
