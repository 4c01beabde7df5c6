/*
 * Plays the alignment tone on the default audio output. An AlignmentToneStream renders 16-bit mono
 * samples into an endless QIODevice, which the audio sink pulls on a thread of its own. The
 * window's thread changes the reading and the volume through the source's mutex. It starts or
 * stops the sink by queuing blocking calls to a worker object that lives on that thread. When no
 * output device exists or it refuses the format, no Output is made and the player stays silent.
 */
#include "widgets/AlignmentTonePlayer.h"

#include "widgets/WidgetsLog.h"

#include <model/AlignmentToneStream.h>

#include <QAudioFormat>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
using AudioSink = QAudioSink;
using AudioDevice = QAudioDevice;
#else
#include <QAudioDeviceInfo>
#include <QAudioOutput>
using AudioSink = QAudioOutput;
using AudioDevice = QAudioDeviceInfo;
#endif

namespace {

constexpr int bytesPerSample = 2;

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
    // A plain static, so only the first reason in the process is logged, whichever player ran into
    // it.
    static bool told = false;
    if (!told)
        qCInfo(lcWidgets) << "alignment tone unavailable:" << why;
    told = true;
}

} // namespace

struct AlignmentTonePlayer::Output
{
    // The endless stream the audio output pulls from, on the tone's thread, while the
    // window's thread changes the reading and the volume.
    class Source : public QIODevice
    {
    public:
        Source() : stream_(AlignmentTonePlayer::sampleRate) {}

        template<typename Change>
        void change(Change change)
        {
            const QMutexLocker lock(&mutex_);
            change(stream_);
        }

        bool isSequential() const override { return true; }
        // Always as much as asked for: the tone has no end.
        qint64 bytesAvailable() const override { return std::numeric_limits<int>::max(); }

    protected:
        qint64 readData(char* data, qint64 maxSize) override
        {
            // Capped at 1 MiB and rounded down to whole samples: a request for 4097 bytes renders
            // 2048 samples and returns 4096.
            const int count = int(std::min<qint64>(maxSize, 1 << 20) / bytesPerSample);
            const QMutexLocker lock(&mutex_);
            stream_.render(data, count);
            return qint64(count) * bytesPerSample;
        }

        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        QMutex mutex_;
        AlignmentToneStream stream_;
    };

    explicit Output(const AudioDevice& device) : device(device)
    {
        thread.setObjectName(QStringLiteral("alignment tone"));
        // The worker and the source move to the thread before it starts, so the sink's signals and
        // reads land there from the first pull.
        worker.moveToThread(&thread);
        source.moveToThread(&thread);
        source.open(QIODevice::ReadOnly);
        thread.start();
    }

    ~Output()
    {
        // The sink is destroyed on its own thread, where its timer lives, before that thread is
        // stopped and joined.
        onThread([this] { sink.reset(); });
        thread.quit();
        thread.wait();
    }

    // The sink lives on the tone's thread: its feeding timer runs there.
    void onThread(const std::function<void()>& work)
    {
        // Blocks the caller until the work has run. Called from the tone's thread itself this
        // would deadlock, so start, stop and the destructor belong on the window's thread.
        QMetaObject::invokeMethod(&worker, work, Qt::BlockingQueuedConnection);
    }

    void start()
    {
        // The stream is restarted under the mutex before the sink starts pulling from it.
        source.change([](AlignmentToneStream& stream) { stream.restart(); });
        onThread([this] {
            if (!sink) {
                // The sink is made once and reused for every later start.
                sink = std::make_unique<AudioSink>(device, toneFormat());
                QObject::connect(sink.get(), &AudioSink::stateChanged, &worker, [this](QAudio::State state) {
                    // The source never ends, so an idle sink means it was not fed in time.
                    if (state == QAudio::IdleState)
                        qCWarning(lcWidgets) << "alignment tone: the audio output ran dry:" << sink->error();
                });
            }
            // Asked every time: the audio system's answer to one start would otherwise
            // become the next start's request, shrinking at each switching on.
            sink->setBufferSize(sampleRate * bufferMs / 1000 * bytesPerSample);
            sink->start(&source);
            // Written on the tone's thread and read by grantedBufferMs on the window's thread,
            // hence atomic.
            grantedBytes = int(sink->bufferSize());
            qCDebug(lcWidgets) << "alignment tone: buffer of" << grantedBytes.load() << "bytes";
        });
    }

    void stop()
    {
        onThread([this] {
            if (sink)
                sink->stop();
        });
    }

    AudioDevice device;
    QThread thread;
    // Where the work for the tone's thread is queued.
    QObject worker;
    Source source;
    std::unique_ptr<AudioSink> sink;
    std::atomic<int> grantedBytes{0};
};

AlignmentTonePlayer::AlignmentTonePlayer(QObject* parent)
    : QObject(parent)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const AudioDevice device = QMediaDevices::defaultAudioOutput();
#else
    const AudioDevice device = QAudioDeviceInfo::defaultOutputDevice();
#endif
    if (device.isNull()) {
        tellOnce("no audio output device");
        return;
    }
    if (!device.isFormatSupported(toneFormat())) {
        tellOnce("the audio output takes no 16-bit mono samples");
        return;
    }
    output_ = std::make_unique<Output>(device);
    // Pushes the stored volume into the new stream, so the stream starts at the player's volume.
    setVolume(volume_);
}

AlignmentTonePlayer::~AlignmentTonePlayer() = default;

QString AlignmentTonePlayer::unavailableReason() const
{
    return available() ? QString() : tr("Kein Audioausgang gefunden: Der Ton steht nicht zur Verfügung.");
}

void AlignmentTonePlayer::setOn(bool on)
{
    // Without an output on_ stays false, so output_ is never touched; a repeated value returns
    // early and does not restart the sink.
    on = on && available();
    if (on == on_)
        return;
    on_ = on;
    if (on_)
        output_->start();
    else
        output_->stop();
}

void AlignmentTonePlayer::setVolume(double volume)
{
    volume_ = volume;
    if (output_)
        output_->source.change([volume](AlignmentToneStream& stream) { stream.setVolume(volume); });
}

void AlignmentTonePlayer::setReading(std::optional<int> dBm)
{
    // The reading is kept even without an output, but beep reports it only while the tone is on.
    reading_ = dBm;
    if (output_)
        output_->source.change([dBm](AlignmentToneStream& stream) { stream.setReading(dBm); });
}

std::optional<AlignmentTone::Beep> AlignmentTonePlayer::beep() const
{
    return on_ ? AlignmentTone::forReading(reading_) : std::nullopt;
}

int AlignmentTonePlayer::grantedBufferMs() const
{
    // Example: 9600 granted bytes at a rate of 48000 Hz are 4800 samples, i.e. 100 ms; dividing
    // before multiplying by 1000 keeps the product small.
    return output_ ? output_->grantedBytes / bytesPerSample * 1000 / sampleRate : 0;
}
