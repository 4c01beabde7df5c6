#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A PulseAudio daemon of the test's own, so that a test can hear what the program
// plays: one null sink at a given sample rate (nothing reaches a loudspeaker; its
// monitor gives back the exact samples), its own socket and runtime folder, so it
// neither needs nor disturbs a desktop's sound server, and it runs as root too (in
// user mode, which the daemon warns about and allows). start() points this process at
// it (PULSE_SERVER), before anything of the process looks for an audio output.
class PulseAudioServer
{
public:
    static constexpr const char* sinkName = "kesp_test";

    explicit PulseAudioServer(int sampleRate);
    // Stops the daemon.
    ~PulseAudioServer();

    // Starts it and waits until it answers; false, with the reason in whyNot, when
    // there is no daemon to start (pulseaudio or pulseaudio-utils not installed) or it
    // does not come up.
    bool start(QString* whyNot);

    // For PULSE_SERVER.
    QString address() const;
    // The source that gives back what the sink played.
    static QString monitorName();
    int sampleRate() const { return sampleRate_; }
    // What the daemon said, for a failure message.
    QString output() const;

private:
    bool answers();

    int sampleRate_;
    QTemporaryDir folder_;
    QProcess daemon_;
};
