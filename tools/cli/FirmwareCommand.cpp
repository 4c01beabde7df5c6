#include "FirmwareCommand.h"

#include "ConfigurationCommands.h"
#include "DeviceSession.h"
#include "ExitStatus.h"
#include "InterruptWatcher.h"
#include <model/OutsideText.h>
#include "UploadProgress.h"

#include <model/FirmwareImage.h>
#include <session/ConnectionState.h>
#include <session/FirmwareImageFile.h>

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

bool confirmed(const QString& question)
{
    std::fprintf(stderr, "%s [y/N] ", qPrintable(question));
    std::fflush(stderr);
    char answer[16] = {};
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    return answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'j' || answer[0] == 'J';
}

// The same verdict as the window's, in the command line's words.
QString problemText(const FirmwareImage& image, qint64 fileSize)
{
    switch (image.problem()) {
    case FirmwareImage::Problem::None:
        break;
    case FirmwareImage::Problem::NotAnImage:
        return "not a firmware image: it does not begin with the image header";
    case FirmwareImage::Problem::DamagedHeader:
        return "damaged image: the header checksum does not match";
    case FirmwareImage::Problem::WrongLength:
        return QString("damaged image: the header announces %1 bytes of data, the file holds %2")
            .arg(image.dataSize())
            .arg(fileSize - FirmwareImage::headerSize);
    case FirmwareImage::Problem::DamagedData:
        return "damaged image: the data checksum does not match";
    }
    return {};
}

} // namespace

int FirmwareCommand::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument("FILE", "The firmware image (*.qzw).");
    DeviceSession session;
    int exitStatus = 0;
    if (!ConfigurationCommands::parse(parser, arguments, "firmware",
                                      "Checks a firmware image (header, checksums, length), prints what it is\n"
                                      "and uploads it to the router, which then installs it and restarts.",
                                      session, exitStatus))
        return exitStatus;
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "kesp-cli firmware: give exactly one image file (try --help)\n");
        return ExitStatus::usage;
    }

    const QString fileName = parser.positionalArguments().first();
    // Read and checked whole before anything else; the upload sends what was checked.
    std::shared_ptr<FirmwareImageFile> file = FirmwareImageFile::read(fileName);
    if (!file->isUsable()) {
        const QString why = file->fileRefusal().problem != InputFile::Problem::None
            ? InputFile::describe(file->fileRefusal())
            : problemText(file->image(), file->fileSize());
        std::fprintf(stderr, "kesp-cli firmware: %s: %s; nothing was sent\n",
                     qPrintable(OutsideText::visible(fileName)), qPrintable(why));
        return ExitStatus::usage;
    }
    const FirmwareImage image = file->image();
    const std::string_view bytes = file->bytes();
    std::printf("image    %s\nsize     %lld bytes\ncreated  %s\nsha256   %s\n",
                qPrintable(OutsideText::visible(image.name())),
                static_cast<long long>(image.size()), qPrintable(image.created().toString(Qt::ISODate)),
                QCryptographicHash::hash(QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size())),
                                         QCryptographicHash::Sha256)
                    .toHex()
                    .constData());
    std::fflush(stdout);

    if (!parser.isSet("yes")) {
        if (!::isatty(STDIN_FILENO)) {
            std::fprintf(stderr, "kesp-cli firmware: add --yes to upload without a question\n");
            return ExitStatus::usage;
        }
        if (!confirmed("Upload this image? The router restarts afterwards."))
            return ExitStatus::success;
    }

    InterruptWatcher interrupts;
    QObject::connect(&interrupts, &InterruptWatcher::interruptRequested, &session, &DeviceSession::interrupt);
    if (const int status = session.open())
        return status;

    std::optional<bool> result;
    bool lost = false;
    QElapsedTimer elapsed;
    UploadProgress progress(::isatty(STDERR_FILENO) == 1);
    QObject::connect(&session.link(), &RouterLink::firmwareUploadProgress, [&](qint64 sent, qint64 total) {
        progress.update(sent, total, elapsed.elapsed());
    });
    session.link().uploadFirmware(
        std::move(file),
        [&] {
            std::fprintf(stderr, "uploading %s (%lld bytes) ...\n", qPrintable(OutsideText::visible(image.name())),
                         static_cast<long long>(image.size()));
            elapsed.start();
        },
        [&](bool ok) {
            // The answer closes the connection afterwards; an end before the answer means it was lost.
            lost = !ok && session.link().state() == ConnectionState::idle;
            result = ok;
        });
    // The router answers once it has the whole image; the upload itself may take long
    // on a slow link. The controller waits for the answer after it only so long
    // (AnswerDeadlines::firmwareResult), then ends the configuration and the upload fails.
    while (!result && session.connected() && !session.interrupted())
        session.waitWhileConnected(100);
    progress.finish();

    if (!result || lost) {
        session.leave();
        if (!session.reportFailure())
            std::fprintf(stderr, "kesp-cli firmware: the connection ended before the router answered; "
                                 "the firmware was not installed\n");
        return ExitStatus::connectionFailed;
    }
    if (!*result) {
        std::fprintf(stderr, "kesp-cli firmware: the router refused the image\n");
        return ExitStatus::deviceRefused;
    }
    std::fprintf(stderr, "the router took the image in %.1f s; it now installs it and restarts. "
                         "Do not cut its power meanwhile.\n", elapsed.elapsed() / 1000.0);
    return ExitStatus::success;
}
