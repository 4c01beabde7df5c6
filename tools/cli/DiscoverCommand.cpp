#include "DiscoverCommand.h"

#include "ExitStatus.h"
#include "SecondsOption.h"
#include <model/OutsideText.h>

#include <connect/ConfigurationDiscovery.h>
#include <connect/NetworkInterfaces.h>
#include <session/ControllerLog.h>

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdio>

namespace {

using kesp::connect::ConfigurationDiscovery;

// The scope id between "%" and "]" of a link-local URI names the interface it was heard on.
QString interfaceOf(const QString& uri)
{
    const int percent = uri.indexOf('%');
    const int bracket = uri.indexOf(']');
    if (percent < 0 || bracket < percent)
        return {};
    bool ok = false;
    const unsigned index = uri.mid(percent + 1, bracket - percent - 1).toUInt(&ok);
    return ok ? QString::fromStdString(kesp::connect::interfaceName(index)) : QString();
}

class Printer : public ConfigurationDiscovery::Observer
{
public:
    Printer(bool json, bool first) : json_(json), first_(first) {}

    void onDeviceDetected(ConfigurationDiscovery& discovery,
                          const ConfigurationDiscovery::Device& device) override
    {
        const QString uri = QString::fromStdString(device.uri());
        const QString model = QString::fromStdString(device.model());
        const QString serial = QString::fromStdString(device.serialNumber());
        const QString firmware = QString::fromStdString(device.firmwareRevision());
        QTextStream out(stdout);
        if (json_) {
            const QJsonObject object{{"model", model},
                                     {"serialNumber", serial},
                                     {"firmwareRevision", firmware},
                                     {"uri", uri},
                                     {"interface", interfaceOf(uri)}};
            out << OutsideText::jsonSafe(QJsonDocument(object).toJson(QJsonDocument::Compact)) << '\n';
        } else {
            // Whoever sent the announcement wrote these; a tab in them would also shift
            // the columns.
            out << OutsideText::visible(model) << '\t' << OutsideText::visible(serial) << '\t'
                << OutsideText::visible(firmware) << '\t' << OutsideText::visible(uri) << '\t'
                << OutsideText::visible(interfaceOf(uri)) << '\n';
        }
        out.flush();
        ++heard_;
        if (first_)
            discovery.stop();
    }

    int heard() const { return heard_; }

private:
    bool json_;
    bool first_;
    int heard_ = 0;
};

} // namespace

int DiscoverCommand::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Listens for KESP Rovured announcements on every network interface and prints one line\n"
        "per announcement: model, serial number, firmware revision, URI and interface.\n"
        "Control characters in what a host announces are shown escaped (\\x1b, \\r, \\a, ...), never\n"
        "sent to the terminal; --json escapes them as JSON does.\n"
        "Exit status: 0 a device was heard, 3 none was heard in time, 2 usage or socket error.");
    parser.addHelpOption();
    const QCommandLineOption timeoutOption("timeout", "Listen for SECONDS (default 10).", "SECONDS", "10");
    const QCommandLineOption firstOption("first", "Stop after the first announcement.");
    const QCommandLineOption jsonOption("json", "Print one JSON object per line.");
    const QCommandLineOption portOption("port", QString("Listen on UDP port N (default %1).").arg(kesp::connect::devicePort), "N",
                                        QString::number(kesp::connect::devicePort));
    parser.addOptions({timeoutOption, firstOption, jsonOption, portOption});

    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "kesp-cli discover: %s (try --help)\n", qPrintable(parser.errorText()));
        return ExitStatus::usage;
    }
    if (parser.isSet("help")) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return ExitStatus::success;
    }
    bool portOk = false;
    const auto timeout = SecondsOption::parse(parser.value(timeoutOption));
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!timeout) {
        std::fprintf(stderr, "kesp-cli discover: %s\n", qPrintable(SecondsOption::rule("timeout")));
        return ExitStatus::usage;
    }
    if (!portOk || port > 65535 || !parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "kesp-cli discover: --port takes a port number, and discover no arguments "
                             "(try --help)\n");
        return ExitStatus::usage;
    }
    // The link library's lines go through Qt's logging like everywhere else, so its
    // debug lines stay off unless QT_LOGGING_RULES turns them on.
    installConnectLogSink();

    boost::asio::io_context ioContext;
    ConfigurationDiscovery discovery(ioContext, static_cast<std::uint16_t>(port));
    Printer printer(parser.isSet(jsonOption), parser.isSet(firstOption));
    discovery.setObserver(&printer);
    if (!discovery.start()) {
        std::fprintf(stderr, "kesp-cli discover: cannot listen on UDP port %u; is another "
                             "configuration tool running? Try --port.\n", port);
        return ExitStatus::usage;
    }

    const auto deadline = std::chrono::steady_clock::now() + *timeout;
    while (discovery.isListening() && std::chrono::steady_clock::now() < deadline)
        ioContext.run_until(deadline);
    discovery.setObserver(nullptr);

    if (printer.heard() == 0) {
        std::fprintf(stderr, "kesp-cli discover: no device heard within %g s; is the PC cabled to "
                             "port 2 and was the configuration button pressed?\n", timeout->count() / 1000.0);
        return ExitStatus::noDevice;
    }
    return ExitStatus::success;
}
