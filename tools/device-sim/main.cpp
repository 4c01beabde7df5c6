/*
 * Starts the simulated router. It parses the command line, loads the optional configuration and
 * status-script files, opens the frame log and obtains a certificate for the serial. It then
 * serves connections and announces itself on one Boost.Asio event loop. A "ready port=N" line on
 * standard output tells a waiting caller the listener is up, and SIGINT or SIGTERM hands over to
 * Shutdown, which gives connections time to close before the loop stops. Bad options and
 * unreadable or invalid input files give status 2; any exception during setup or serving gives 1.
 */
#include "Announcer.h"
#include "CertificateStore.h"
#include "DeviceServer.h"
#include "FrameLog.h"
#include "KeyValueText.h"
#include "SelfSignedCertificate.h"
#include "SimOptions.h"
#include "SimulatedDevice.h"

#include <connect/Protocol.h>
#include <kesp/ToolVersion.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

namespace {

// Exit statuses: 2 is what command-line tools use for a usage error.
constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

using namespace std::chrono_literals;

// After SIGINT/SIGTERM open connections get a close frame and this long to answer it.
constexpr auto shutdownGrace = 1000ms;
constexpr auto shutdownPoll = 20ms;

std::optional<std::string> readFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Stops at the first unknown key, so a typo in the file fails the start instead of adding a key
// that SGRQ would report but SSCQ would refuse.
bool loadConfiguration(const std::string& path, SimulatedDevice::Map& overrides, std::string& error)
{
    const auto text = readFile(path, error);
    if (!text)
        return false;
    for (auto& [key, value] : KeyValueText::parseFile(*text)) {
        if (!SimulatedDevice::isConfigurationKey(key)) {
            error = path + ": '" + key + "' is not a configuration key of the device";
            return false;
        }
        overrides[key] = std::move(value);
    }
    return true;
}

// Closes connections, then polls until they are gone or the grace time is up.
class Shutdown
{
public:
    Shutdown(boost::asio::io_context& io, DeviceServer& server, Announcer* announcer)
        : io_(io), server_(server), announcer_(announcer), timer_(io)
    {
    }

    // Announcing stops before the server, and the first check runs at once, so a server that is
    // already idle ends the loop without waiting.
    void begin()
    {
        if (announcer_)
            announcer_->stop();
        server_.stop();
        deadline_ = std::chrono::steady_clock::now() + shutdownGrace;
        poll();
    }

private:
    void poll()
    {
        // Example: with the 20 ms step and 1000 ms grace, connections gone after 130 ms end the
        // loop on about the seventh check, while a peer that never answers holds it for the full
        // second.
        if (server_.idle() || std::chrono::steady_clock::now() >= deadline_) {
            io_.stop();
            return;
        }
        timer_.expires_after(shutdownPoll);
        timer_.async_wait([this](const boost::system::error_code& ec) {
            // A cancelled timer reports an error, which ends the polling without stopping the
            // loop.
            if (!ec)
                poll();
        });
    }

    boost::asio::io_context& io_;
    DeviceServer& server_;
    Announcer* announcer_;
    boost::asio::steady_timer timer_;
    std::chrono::steady_clock::time_point deadline_;
};

} // namespace

int main(int argc, char* argv[])
{
    std::string error;
    const auto options = SimOptions::parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "kesp-device-sim: %s\n\n%s", error.c_str(), SimOptions::usage());
        return exitUsage;
    }
    if (options->help) {
        std::fputs(SimOptions::usage(), stdout);
        return exitSuccess;
    }
    if (options->version) {
        std::printf("kesp-device-sim %s\n", kesp::toolVersion);
        return exitSuccess;
    }
    if (options->exitWithParent) {
        // A test that crashes would otherwise leave the simulator holding its output pipe.
        const pid_t parent = getppid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            return exitSuccess;
    }

    SimulatedDevice::Map overrides;
    std::vector<SimulatedDevice::Map> statusScript;
    if (!options->configFile.empty() && !loadConfiguration(options->configFile, overrides, error)) {
        std::fprintf(stderr, "kesp-device-sim: %s\n", error.c_str());
        return exitUsage;
    }
    if (!options->statusScriptFile.empty()) {
        const auto text = readFile(options->statusScriptFile, error);
        if (!text) {
            std::fprintf(stderr, "kesp-device-sim: %s\n", error.c_str());
            return exitUsage;
        }
        statusScript = KeyValueText::parseStatusScript(*text);
    }

    FrameLog log;
    if (!options->logFile.empty() && !log.open(options->logFile, options->logPayloads, error)) {
        std::fprintf(stderr, "kesp-device-sim: %s\n", error.c_str());
        return exitUsage;
    }

    // A peer that vanishes mid-write must not kill the process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        boost::asio::io_context io;
        const std::string folder =
            options->certificateFolder.empty() ? CertificateStore::defaultFolder() : options->certificateFolder;
        // Without a folder the certificate is made in memory, so its fingerprint is new on every
        // run.
        if (folder.empty())
            std::fprintf(stderr, "kesp-device-sim: neither XDG_DATA_HOME nor HOME is set; the certificate made now "
                                 "is forgotten at the end\n");
        // The certificate and the device are declared before the server, so both outlive it; the
        // server is destroyed first.
        const std::unique_ptr<SelfSignedCertificate> stored =
            folder.empty() ? std::make_unique<SelfSignedCertificate>(options->serial)
                           : CertificateStore(folder).obtain(options->serial, options->newCertificate);
        const SelfSignedCertificate& certificate = *stored;
        SimulatedDevice device(options->serial, overrides, std::move(statusScript));
        device.ignoreOnWrite(options->ignoredKeys);
        DeviceServer server(io, device, log, certificate, *options);
        // listen returns the bound port, which matters when port 0 asked the system to choose one.
        const std::uint16_t port = server.listen();
        log.listening(port, certificate.fingerprint());

        std::unique_ptr<Announcer> announcer;
        if (options->announceIntervalMs > 0) {
            // An address that does not parse throws here and ends the run with status 1.
            const auto from = boost::asio::ip::make_address(options->listenAddress);
            const auto to = boost::asio::ip::make_address(options->announceTo);
            // The datagram is the tag, model, serial and firmware, separated by single spaces.
            const std::string datagram = std::string(kesp::connect::announcementTag) + " " +
                                         options->model + " " + options->serial + " " +
                                         options->firmware;
            announcer = std::make_unique<Announcer>(
                io, from, boost::asio::ip::udp::endpoint(to, options->announcePort), datagram,
                std::chrono::milliseconds(options->announceIntervalMs));
            announcer->start();
        }

        Shutdown shutdown(io, server, announcer.get());
        boost::asio::signal_set signals(io, SIGINT, SIGTERM);
        // Only one wait is queued, so only the first signal starts the shutdown.
        signals.async_wait([&](const boost::system::error_code& ec, int) {
            if (!ec)
                shutdown.begin();
        });

        // Flushed at once because stdout into a pipe is fully buffered and the caller waits for
        // this line.
        std::printf("ready port=%u\n", static_cast<unsigned>(port));
        std::fflush(stdout);
        io.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kesp-device-sim: %s\n", e.what());
        return exitFailure;
    }
    return exitSuccess;
}
