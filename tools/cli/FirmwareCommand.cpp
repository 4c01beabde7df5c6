/*
 * Checks a firmware image file and prints its name, size, creation time and SHA-256. It then asks
 * for confirmation, uploads the image through a DeviceSession and reports the router's verdict.
 * The file object is read and validated once and then moved into the workflow, so the bytes hashed
 * and shown are the bytes sent. Workflow signals drive the progress display and fill a shared
 * optional result that the session's wait loop polls; a lost flag keeps a dropped connection apart
 * from a refusal. Ctrl-C reaches DeviceSession::interrupt through InterruptWatcher.
 */
#include "FirmwareCommand.h"

#include "ConfigurationCommands.h"
#include "DeviceSession.h"
#include "ExitStatus.h"
#include "InterruptWatcher.h"
#include "Say.h"
#include "UploadProgress.h"

#include <model/FirmwareImage.h>
#include <model/OutsideText.h>
#include <session/FirmwareImageFile.h>

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <unistd.h>

int FirmwareCommand::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument("FILE", "The firmware image (*.qzw).");
    // The session exists before parsing because ConfigurationCommands::parse is given it together
    // with the parser.
    DeviceSession session;
    int exitStatus = 0;
    if (!ConfigurationCommands::parse(parser, arguments,
                                      "Checks a firmware image (header, checksums, length), prints what it is\n"
                                      "and uploads it to the router, which then installs it and restarts.",
                                      session, exitStatus,
                                      "Upload without asking; also take a router whose firmware is not an official "
                                      "release, after a warning."))
        return exitStatus;
    if (parser.positionalArguments().size() != 1) {
        Say::problem("give exactly one image file (try --help)");
        return ExitStatus::usage;
    }

    const QString fileName = parser.positionalArguments().first();
    // Read and checked whole before anything else; the upload sends what was checked.
    std::shared_ptr<FirmwareImageFile> file = FirmwareImageFile::read(fileName);
    // Refused before any connection is made, so an unusable file only produces a message naming
    // it.
    if (!file->isUsable()) {
        Say::problem(OutsideText::visible(fileName) + ": " + file->refusalText() + "; nothing was sent");
        return ExitStatus::usage;
    }
    const FirmwareImage image = file->image();
    // bytes views the file object's data and is used only for the hash below, before file is moved
    // into the workflow.
    const std::string_view bytes = file->bytes();
    std::printf("image    %s\nsize     %lld bytes\ncreated  %s\nsha256   %s\n",
                qPrintable(OutsideText::visible(image.name())),
                static_cast<long long>(image.size()), qPrintable(image.created().toString(Qt::ISODate)),
                QCryptographicHash::hash(QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size())),
                                         QCryptographicHash::Sha256)
                    .toHex()
                    .constData());
    std::fflush(stdout);

    // Yes continues. No ends with success, since declining is not an error. CannotAsk ends with
    // the usage status.
    switch (Say::confirm("Upload this image? The router restarts afterwards.", parser.isSet("yes"),
                         "upload without a question")) {
    case Say::Answer::Yes:
        break;
    case Say::Answer::No:
        return ExitStatus::success;
    case Say::Answer::CannotAsk:
        return ExitStatus::usage;
    }

    // The watcher is created after the prompt, so Ctrl-C at the question keeps the default action;
    // from here on it calls session.interrupt instead.
    InterruptWatcher interrupts;
    QObject::connect(&interrupts, &InterruptWatcher::interruptRequested, &session, &DeviceSession::interrupt);
    // A nonzero value from open is already an exit status and is returned unchanged.
    if (const int status = session.open())
        return status;

    RouterWorkflow& workflow = session.workflow();
    std::optional<bool> result;
    bool lost = false;
    QElapsedTimer elapsed;
    // The progress display is told whether stderr is a terminal.
    UploadProgress progress(::isatty(STDERR_FILENO) == 1);
    QObject::connect(&workflow, &RouterWorkflow::uploadProgress, &session, [&](qint64 sent, qint64 total) {
        progress.update(sent, total, elapsed.elapsed());
    });
    QObject::connect(&workflow, &RouterWorkflow::uploadStarted, &session, [&] {
        Say::line(QString("uploading %1 (%2 bytes) ...").arg(OutsideText::visible(image.name())).arg(image.size()));
        // elapsed starts at uploadStarted, so the time reported at the end leaves out connecting
        // and the question.
        elapsed.start();
    });
    // The router's answer closes the connection afterwards; an end before the answer
    // means it was lost.
    QObject::connect(&workflow, &RouterWorkflow::uploadFinished, &session, [&](bool ok) {
        // A failure after the connection has already gone counts as lost; a failure while still
        // connected is treated below as the router's refusal.
        lost = !ok && !workflow.connected();
        result = ok;
    });
    workflow.uploadFirmware(std::move(file));
    // The router answers once it has the whole image; the upload itself may take long
    // on a slow link. The workflow waits for the answer after it only so long
    // (AnswerDeadlines::firmwareResult), then ends the configuration and the upload fails.
    session.waitFor([&] { return result.has_value(); }, -1);
    progress.finish();

    if (!result || lost) {
        // When reportFailure returns false, the generic message below is printed instead.
        session.leave();
        if (!session.reportFailure())
            Say::problem("the connection ended before the router answered; the firmware was not installed");
        return ExitStatus::connectionFailed;
    }
    if (!*result) {
        Say::problem("the router refused the image");
        return ExitStatus::deviceRefused;
    }
    Say::line(QString("the router took the image in %1 s; it now installs it and restarts. Do not cut its power "
                      "meanwhile.")
                  .arg(elapsed.elapsed() / 1000.0, 0, 'f', 1));
    return ExitStatus::success;
}
