#pragma once

#include <model/AlignmentTone.h>

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// Plays the alignment tone (AlignmentToneStream) through the system's default audio
// output while switched on: a beep every period, the pitch of the latest reading, and
// silence in between, written as samples like the beeps so that the output never runs
// dry. The samples are fed on a thread of the tone's own, so a busy window does not
// leave a gap. Without an audio output (a build server, a virtual display, a PC without
// sound) it is unavailable, says why, and plays nothing.
class AlignmentTonePlayer : public QObject
{
    Q_OBJECT

public:
    static constexpr int sampleRate = 22050;
    // What the audio system is asked to hold ahead of the loudspeaker, the same at every
    // switching on: a new reading is heard this much later (the status comes once a
    // second), and the feeding thread may be held up this long without a gap.
    static constexpr int bufferMs = 150;

    explicit AlignmentTonePlayer(QObject* parent = nullptr);
    ~AlignmentTonePlayer() override;

    bool available() const { return output_ != nullptr; }
    // In the window's words, for the switch's tooltip; empty while available.
    QString unavailableReason() const;

    void setOn(bool on);
    bool isOn() const { return on_; }
    // 0 to 1.
    void setVolume(double volume);
    void setReading(std::optional<int> dBm);
    // The beep that sounds now; nothing while off or silent.
    std::optional<AlignmentTone::Beep> beep() const;
    // The buffer the audio system granted at the latest switching on, in milliseconds
    // of sound; 0 before the first.
    int grantedBufferMs() const;

private:
    struct Output;
    std::unique_ptr<Output> output_;
    bool on_ = false;
    double volume_ = 0.6;
    std::optional<int> reading_;
};
