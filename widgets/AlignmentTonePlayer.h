#pragma once

#include <model/AlignmentTone.h>

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class QIODevice;

// Plays the alignment tone (AlignmentTone) through the system's default audio output
// while switched on: a beep every period, the pitch of the latest reading. A reading
// weaker than the one before is heard at once, not at the end of the running period;
// no reading is silence. Without an audio output (a build server, a virtual display, a
// PC without sound) it is unavailable, says why, and plays nothing.
class AlignmentTonePlayer : public QObject
{
    Q_OBJECT

public:
    static constexpr int sampleRate = 22050;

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

private:
    void play();

    struct Output;
    std::unique_ptr<Output> output_;
    QTimer timer_;
    bool on_ = false;
    double volume_ = 0.6;
    std::optional<int> reading_;
};
