#include "widgets/AlignmentTonePlayer.h"

#include "widgets/WidgetsLog.h"

#include <QAudioFormat>
#include <QIODevice>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
using AudioSink = QAudioSink;
#else
#include <QAudioDeviceInfo>
#include <QAudioOutput>
using AudioSink = QAudioOutput;
#endif

struct AlignmentTonePlayer::Output
{
    std::unique_ptr<AudioSink> sink;
    // Where the samples are written while the tone is on; owned by the sink.
    QIODevice* stream = nullptr;
};

namespace {

QAudioFormat toneFormat()
{
    QAudioFormat format;
    format.setSampleRate(AlignmentTonePlayer::sampleRate);
    format.setChannelCount(1);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    format.setSampleFormat(QAudioFormat::Int16);
#else
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
#endif
    return format;
}

// The window may open the view many times; why there is no tone is worth one line.
void tellOnce(const char* why)
{
    static bool told = false;
    if (!told)
        qCInfo(lcWidgets) << "alignment tone unavailable:" << why;
    told = true;
}

} // namespace

AlignmentTonePlayer::AlignmentTonePlayer(QObject* parent)
    : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &AlignmentTonePlayer::play);

    const QAudioFormat format = toneFormat();
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
#else
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
#endif
    if (device.isNull()) {
        tellOnce("no audio output device");
        return;
    }
    if (!device.isFormatSupported(format)) {
        tellOnce("the audio output takes no 16-bit mono samples");
        return;
    }
    output_ = std::make_unique<Output>();
    output_->sink = std::make_unique<AudioSink>(device, format);
}

AlignmentTonePlayer::~AlignmentTonePlayer()
{
    if (output_ && output_->stream)
        output_->sink->stop();
}

QString AlignmentTonePlayer::unavailableReason() const
{
    return available() ? QString() : tr("Kein Audioausgang gefunden: Der Ton steht nicht zur Verfügung.");
}

void AlignmentTonePlayer::setOn(bool on)
{
    on_ = on && available();
    if (!on_) {
        timer_.stop();
        if (output_ && output_->stream) {
            output_->sink->stop();
            output_->stream = nullptr;
        }
        return;
    }
    if (!output_->stream)
        output_->stream = output_->sink->start();
    play();
}

void AlignmentTonePlayer::setVolume(double volume)
{
    volume_ = volume;
}

void AlignmentTonePlayer::setReading(std::optional<int> dBm)
{
    const std::optional<int> before = reading_;
    reading_ = dBm;
    if (!on_)
        return;
    if (!beep()) {
        timer_.stop();
        return;
    }
    // A weaker signal is the news a technician turning the antenna needs at once.
    if (!timer_.isActive() || (before && dBm && *dBm < *before))
        play();
}

std::optional<AlignmentTone::Beep> AlignmentTonePlayer::beep() const
{
    return on_ ? AlignmentTone::forReading(reading_) : std::nullopt;
}

void AlignmentTonePlayer::play()
{
    const std::optional<AlignmentTone::Beep> now = beep();
    if (!now || !output_ || !output_->stream)
        return;
    output_->stream->write(AlignmentTone::samples(now->frequencyHz, sampleRate, AlignmentTone::beepMs, volume_));
    timer_.start(now->periodMs);
}
