#include "FirmwareCommand.h"

#include "ConfigurationCommands.h"
#include "DeviceSession.h"
#include "ExitStatus.h"
#include "FirmwareImage.h"
#include "InterruptWatcher.h"
#include "UploadProgress.h"

#include <QCommandLineParser>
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

} // namespace

int FirmwareCommand::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument("FILE", "The firmware image (*.qzw).");
    parser.addOption({"yes", "Upload without asking."});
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
    const FirmwareImage image(fileName);
    if (!image.isValid()) {
        std::fprintf(stderr, "kesp-cli firmware: %s: %s; nothing was sent\n", qPrintable(fileName),
                     qPrintable(image.error()));
        return ExitStatus::usage;
    }
    std::printf("image    %s\nsize     %lld bytes\ncreated  %s\nsha256   %s\n", qPrintable(image.name()),
                static_cast<long long>(image.fileSize()), qPrintable(image.created().toString(Qt::ISODate)),
                image.sha256().toHex().constData());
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
    QObject::connect(&session.api(), &ConfigurationAPI::firmwareUploadProgress, [&](qint64 sent, qint64 total) {
        progress.update(sent, total, elapsed.elapsed());
    });
    const bool opened = session.api().uploadFirmware(
        fileName,
        [&] {
            std::fprintf(stderr, "uploading %s (%lld bytes) ...\n", qPrintable(image.name()),
                         static_cast<long long>(image.fileSize()));
            elapsed.start();
        },
        [&](bool ok) {
            // The answer closes the connection afterwards; an end before the answer means it was lost.
            lost = !ok && session.api().state() == "Idle";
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
    progress.finish();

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
