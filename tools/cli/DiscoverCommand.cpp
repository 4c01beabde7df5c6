/*
 * Listens for device announcements for a limited time and prints each device heard as one line,
 * either tab-separated or as compact JSON. run parses and checks the options, then builds a
 * RouterWorkflow that only listens, because its wanted filter rejects every device. It connects
 * the workflow's announced signal to a lambda that prints and counts, then spins the Qt event loop
 * until the deadline passes or, with --first, one device has been printed. The count of printed
 * devices decides between the success and no-device exit statuses.
 */
#include "DiscoverCommand.h"

#include "CommandLine.h"
#include "ExitStatus.h"
#include "Say.h"
#include "SecondsOption.h"

#include <model/OutsideText.h>
#include <session/RouterWorkflow.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

// One line per announcement: whoever sent it wrote every field, and a tab in them would
// also shift the columns.
void print(const DeviceIdentity& device, bool json)
{
    QTextStream out(stdout);
    if (json) {
        const QJsonObject object{{"model", device.model},
                                 {"serialNumber", device.serialNumber},
                                 {"firmwareRevision", device.firmwareRevision},
                                 {"uri", device.uri},
                                 {"interface", device.interfaceName()}};
        // The compact JSON passes through OutsideText::jsonSafe before it reaches stdout, so each
        // announcement stays one object on one line.
        out << OutsideText::jsonSafe(QJsonDocument(object).toJson(QJsonDocument::Compact)) << '\n';
    } else {
        out << OutsideText::visible(device.model) << '\t' << OutsideText::visible(device.serialNumber) << '\t'
            << OutsideText::visible(device.firmwareRevision) << '\t' << OutsideText::visible(device.uri) << '\t'
            << OutsideText::visible(device.interfaceName()) << '\n';
    }
    // Flushed after every announcement, so the line leaves the stream's buffer before the loop
    // waits for the next one.
    out.flush();
}

} // namespace

int DiscoverCommand::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    // The default port in the help text and the value used without --port both come from
    // RouterWorkflow::devicePort, so they cannot differ.
    const QString port = QString::number(RouterWorkflow::devicePort());
    parser.addOptions({
        {"timeout", "Listen for SECONDS (default 10).", "SECONDS", "10"},
        {"first", "Stop after the first announcement."},
        {"json", "Print one JSON object per line."},
        {"port", QString("Listen on UDP port N (default %1).").arg(port), "N", port},
    });
    int exitStatus = 0;
    // When parse returns false, run returns whatever status parse left in exitStatus.
    if (!CommandLine::parse(parser, arguments,
                            "Listens for KESP Rovured announcements on every network interface and prints one line\n"
                            "per announcement: model, serial number, firmware revision, URI and interface.\n"
                            "Control characters in what a host announces are shown escaped (\\x1b, \\r, \\a, ...), never\n"
                            "sent to the terminal; --json escapes them as JSON does.",
                            "Exit status: 0 a device was heard, 3 none was heard in time, 2 usage or socket error.",
                            exitStatus))
        return exitStatus;
    bool portOk = false;
    const auto timeout = SecondsOption::parse(parser.value("timeout"));
    // portOk rejects text that is not an unsigned number. The range check below catches numbers
    // that fit a uint but not a UDP port: for example, 70000 passes toUInt and is refused there.
    const uint listenPort = parser.value("port").toUInt(&portOk);
    if (!timeout) {
        Say::problem(SecondsOption::rule("timeout"));
        return ExitStatus::usage;
    }
    if (!portOk || listenPort > 65535 || !parser.positionalArguments().isEmpty()) {
        Say::problem("--port takes a port number, and discover no arguments (try --help)");
        return ExitStatus::usage;
    }

    // Only listening: no router heard is taken.
    RouterWorkflow workflow({}, static_cast<quint16>(listenPort));
    // Rejecting every device keeps the workflow to listening only; announcements still arrive
    // through the announced signal.
    workflow.setWanted([](const DeviceIdentity&) { return false; });
    // Checked before waiting, so a busy port fails at once with the usage status instead of ending
    // in a timeout with nothing heard.
    if (!workflow.canHear()) {
        Say::problem(QString("cannot listen on UDP port %1; is another configuration tool running? Try --port.")
                         .arg(listenPort));
        return ExitStatus::usage;
    }
    const bool json = parser.isSet("json");
    const bool first = parser.isSet("first");
    int heard = 0;
    // With --first, announcements that arrive in the same event-loop pass after the first one are
    // dropped by the heard check, so only one line is printed.
    QObject::connect(&workflow, &RouterWorkflow::announced, &workflow, [&](const DeviceIdentity& device) {
        if (first && heard > 0)
            return;
        print(device, json);
        ++heard;
    });
    // The deadline starts only after the socket is known to work, so the whole timeout is spent
    // listening.
    const QDeadlineTimer deadline(*timeout);
    // The link's pump wakes this up every few milliseconds.
    while (!(first && heard > 0) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // count() is divided by 1000 to print seconds; for example, a count of 10000 prints as 10.
    if (heard == 0) {
        Say::problem(QString("no device heard within %1 s; is the PC cabled to port 2 and was the configuration "
                             "button pressed?")
                         .arg(timeout->count() / 1000.0));
        return ExitStatus::noDevice;
    }
    return ExitStatus::success;
}
