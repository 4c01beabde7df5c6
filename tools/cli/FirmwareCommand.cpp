#include "FirmwareCommand.h"

#include "ConfigurationCommands.h"
#include "DeviceSession.h"
#include "ExitStatus.h"
#include "InterruptWatcher.h"

#include <controller/ConnectionState.h>

#include <model/FirmwareImage.h>

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QFile>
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
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "kesp-cli firmware: cannot read %s: %s; nothing was sent\n", qPrintable(fileName),
                     qPrintable(file.errorString()));
        return ExitStatus::usage;
    }
    const QByteArray bytes = file.readAll();
    const FirmwareImage image(bytes);
    if (!image.isValid()) {
        std::fprintf(stderr, "kesp-cli firmware: %s: %s; nothing was sent\n", qPrintable(fileName),
                     qPrintable(problemText(image, bytes.size())));
        return ExitStatus::usage;
    }
    std::printf("image    %s\nsize     %lld bytes\ncreated  %s\nsha256   %s\n", qPrintable(image.name()),
                static_cast<long long>(image.size()), qPrintable(image.created().toString(Qt::ISODate)),
                QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().constData());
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
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [&] {
        std::fprintf(stderr, "uploading ... %lld s\n", static_cast<long long>(elapsed.elapsed() / 1000));
    });
    const bool opened = session.api().uploadFirmware(
        fileName,
        [&] {
            std::fprintf(stderr, "uploading %s (%lld bytes) ...\n", qPrintable(image.name()),
                         static_cast<long long>(image.size()));
            elapsed.start();
            progress.start(2000);
        },
        [&](bool ok) {
            // The answer closes the connection afterwards; an end before the answer means it was lost.
            lost = !ok && session.api().state() == ConnectionState::idle;
            result = ok;
        });
    if (!opened) {
        std::fprintf(stderr, "kesp-cli firmware: cannot read %s\n", qPrintable(fileName));
        session.leave();
        return ExitStatus::usage;
    }
    // The router answers once it has the whole image; allow for a slow link.
    while (!result && session.connected() && !session.interrupted())
        session.waitWhileConnected(100);
    progress.stop();

    if (!result || lost) {
        std::fprintf(stderr, "kesp-cli firmware: the connection ended before the router answered; "
                             "the firmware was not installed\n");
        session.leave();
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
