// The simulated router as its users see it: a child process on an ephemeral port,
// talked to over real sockets by a plain Boost.Beast WebSocket client, and judged by
// its output, its announcements and its JSON frame log.

#include "BeastClient.h"
#include "RawClient.h"
#include "SimProcess.h"

#include <connect/Framing.h>
#include <connect/Protocol.h>

#include <boost/asio/ip/udp.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <poll.h>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

namespace asio = boost::asio;
namespace primitive = kesp::connect::primitive;
using kesp::connect::Message;
using namespace std::chrono_literals;

// Drives the simulated router end to end as a child process. Most tests start it through
// RunningSim, which adds an ephemeral port and a frame log, then reads the chosen port from the
// first stdout line. Well-formed exchanges go through BeastClient; the hostile faults go through
// RawClient, which hands back a byte-level View. Tests then judge exit codes, UDP announcements,
// protocol answers and the JSONL log. The simulator writes its log while it runs, so log checks
// poll through waitForLogLine, and they wait for a late event before reading everything at once.
std::string tempPath(const std::string& name)
{
    // The process id keeps test binaries that run at the same time and share one temp directory
    // from overwriting each other's files.
    return testing::TempDir() + "kesp-device-sim-" + std::to_string(::getpid()) + "-" + name;
}

// Rereads the whole file on every call. A missing or unreadable file gives an empty vector, which
// waitForLogLine treats as "no match yet".
std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The log is written while the simulator runs; wait until a line turns up.
std::optional<std::string> waitForLogLine(const std::string& path, const std::string& pattern,
                                          std::chrono::milliseconds timeout = 5s)
{
    // Compiled once, outside the polling loop, since each pass rescans every line.
    const std::regex wanted(pattern);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A do-while makes at least one full scan, even when the deadline has already passed.
    do {
        for (const auto& line : readLines(path))
            if (std::regex_search(line, wanted))
                return line;
        // With a 20 ms pause, a line is seen at most about 20 ms after it is written, but the file
        // is reread from the start each time.
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

// A simulator started on an ephemeral port with a frame log.
struct RunningSim
{
    explicit RunningSim(std::vector<std::string> arguments)
        : log(tempPath("frames-" + std::to_string(++count) + ".jsonl"))
    {
        // Port 0 lets the operating system choose a free port, which the simulator then reports on
        // its ready line.
        arguments.insert(arguments.end(), {"--port", "0", "--log", log});
        process = std::make_unique<SimProcess>(arguments);
        const auto ready = process->readLine(10s);
        std::smatch match;
        if (ready && std::regex_match(*ready, match, std::regex("ready port=([0-9]+)")))
            port = static_cast<std::uint16_t>(std::stoi(match[1]));
    }

    // Only the log file is removed here; the child is ended by the SimProcess destructor when the
    // member is destroyed.
    ~RunningSim() { std::remove(log.c_str()); }

    // Numbers the log files within one test binary, so two simulators in one test never share a
    // log.
    static inline int count = 0;
    std::string log;
    std::unique_ptr<SimProcess> process;
    std::uint16_t port = 0;
};

// WebSocket opcodes as RFC 6455 defines them: 1 text, 2 binary, 9 ping.
constexpr int textOpcode = 1;
constexpr int binaryOpcode = 2;
constexpr int pingOpcode = 9;

// The protocol message a frame carries, or nothing when its header did not arrive.
std::optional<Message> messageOf(const RawClient::Frame& frame)
{
    return kesp::connect::unframe(frame.payload);
}

// Splits each line at its first '=', so values may hold '='. A line with no '=' gives npos:
// substr(0, npos) is the whole line, and npos + 1 wraps to 0, so the key and the value are both
// the whole line. getline yields no empty last line after a trailing newline. A repeated key keeps
// its last value.
std::map<std::string, std::string> parsePayload(const std::string& payload)
{
    std::map<std::string, std::string> map;
    std::istringstream lines(payload);
    for (std::string line; std::getline(lines, line);)
        map[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    return map;
}

} // namespace

TEST(DeviceSimCommandLine, helpListsEveryOptionAndBadOptionsExitWithUsage)
{
    // Help must exit 0 and name every option on stdout.
    const SimRun help = runSim({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    for (const char* option :
         {"--model", "--serial", "--firmware", "--listen", "--port", "--announce-to",
          "--announce-port", "--announce-interval", "--config", "--status-script", "--log",
          "--log-payloads", "--no-answer", "--delay", "--status", "--close-after", "--drop-after",
          "--ignore-close", "--refuse-upgrade", "--junk", "--oversize", "--tls", "--text-answers",
          "--wrong-correlation", "--unsolicited", "--flood", "--ping-flood", "--drip", "--lying-length",
          "--pad-configuration"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    // Each set is rejected: an unknown option, port 70000 above 65535, a value after --model
    // missing, and out-of-range or malformed values for the other options.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--no-such-option"}, {"--port", "70000"}, {"--tls", "1.0"},
          {"--delay", "SGRQ"}, {"--status", "STRQ:0"}, {"--model"}, {"--flood", "9"},
          {"--lying-length", "10"}, {"--unsolicited", "0"}, {"--drip", "-1"},
          {"--announce-interval", "0.0001"}, {"--announce-interval", "1."}, {"--announce-interval", ".5"}}) {
        // Each bad run must exit 2, print the usage line on stderr and write nothing to stdout.
        const SimRun run = runSim(bad);
        EXPECT_EQ(run.exitStatus, 2) << bad.front();
        EXPECT_NE(run.err.find("usage: kesp-device-sim"), std::string::npos) << bad.front();
        EXPECT_EQ(run.out, "") << bad.front();
    }

    // A configuration file with one valid and one unknown key is rejected as a whole, with exit
    // status 2.
    const std::string config = tempPath("unknown-key.conf");
    std::ofstream(config) << "network.mobile.apn=web\nno.such.key=1\n";
    EXPECT_EQ(runSim({"--config", config}).exitStatus, 2);
    std::remove(config.c_str());
}

TEST(DeviceSimAnnouncement, announcesItselfFromItsServingAddressAndExitsCleanlyOnSigterm)
{
    asio::io_context io;
    // Bound to ::1 port 0, so the system picks a free port; that port is handed to the simulator
    // as --announce-port.
    asio::ip::udp::socket receiver(io, asio::ip::udp::endpoint(asio::ip::make_address("::1"), 0));
    const auto announcePort = std::to_string(receiver.local_endpoint().port());

    // An interval of 0.2 lets two announcements arrive well within the 5 s polls below.
    RunningSim sim({"--model", "Test-M", "--serial", "SN42", "--firmware", "2.1.0-rc1",
                    "--announce-to", "::1", "--announce-port", announcePort,
                    "--announce-interval", "0.2"});
    // On failure, prints the simulator's stderr, which usually says why it did not start.
    ASSERT_NE(sim.port, 0) << sim.process->standardError();

    // poll returns 1 only when the socket is readable within 5000 ms; 0 means no datagram came.
    pollfd entry{receiver.native_handle(), POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, 5000), 1) << "no announcement";
    char datagram[512];
    asio::ip::udp::endpoint sender;
    // A datagram longer than the 512-byte buffer would be truncated; the expected announcement is
    // far shorter.
    const auto size = receiver.receive_from(asio::buffer(datagram), sender);
    // The announcement is "HGUA" followed by model, serial and firmware, separated by single
    // spaces, exactly as passed.
    EXPECT_EQ(std::string(datagram, size), "HGUA Test-M SN42 2.1.0-rc1");
    // The datagram must come from the address the simulator serves on, here ::1.
    EXPECT_EQ(sender.address(), asio::ip::make_address("::1"));
    // And again, a fraction of a second later.
    ASSERT_EQ(::poll(&entry, 1, 5000), 1) << "no second announcement";
    // The second datagram must match the first in size.
    EXPECT_EQ(receiver.receive_from(asio::buffer(datagram), sender), size);

    // The listening event carries the served port and a fingerprint of 32 uppercase hex byte pairs
    // joined by colons.
    const auto listening = waitForLogLine(sim.log, "\"event\":\"listening\"");
    ASSERT_TRUE(listening);
    EXPECT_TRUE(std::regex_search(
        *listening, std::regex("\"port\":" + std::to_string(sim.port) +
                               ",\"fingerprint\":\"([0-9A-F]{2}:){31}[0-9A-F]{2}\"")));

    // SIGTERM must lead to exit status 0 within 5 s. waitForExit reports a death by signal as 128
    // plus the signal number, so an unhandled SIGTERM would show as 143.
    sim.process->signal(SIGTERM);
    EXPECT_EQ(sim.process->waitForExit(5s), std::optional<int>(0));
}

TEST(DeviceSimProtocol, answersEachRequestAndKeepsTheConfigurationAcrossConnections)
{
    RunningSim sim({"--announce-interval", "0"});
    ASSERT_NE(sim.port, 0) << sim.process->standardError();
    {
        // Conn 1 in the log; the second client below is conn 2.
        BeastClient client(sim.port);
        // KALV is never answered, so the first answer on the wire belongs to SGRQ.
        client.send(primitive::KALV, 8000);
        // Correlation 0 must come back unchanged as 0 in the answer.
        const Message configuration = client.request(primitive::SGRQ, 0);
        EXPECT_EQ(configuration.primitive, primitive::SGRS);
        EXPECT_EQ(configuration.correlationNumber, 0u);
        EXPECT_EQ(configuration.status, 0);
        const auto keys = parsePayload(configuration.payload);
        // The default configuration has 28 keys, one line each, with the payload ending in a
        // newline.
        EXPECT_EQ(keys.size(), 28u);
        EXPECT_EQ(keys.count("wireless.radio0_ap.key"), 1u);
        EXPECT_EQ(configuration.payload.back(), '\n');
        // Lines leave in ascending key order.
        std::vector<std::string> order;
        std::istringstream lines(configuration.payload);
        for (std::string line; std::getline(lines, line);)
            order.push_back(line.substr(0, line.find('=')));
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));

        // A value may hold "=": the line splits at the first one. Lines without "="
        // are skipped.
        const Message stored = client.request(
            primitive::SSCQ, 2, "network.mobile.apn=a=b\nno equals sign\nnetwork.mobile.password=Geheim-77\n");
        // Accepted: "a=b" is stored as the apn value, and the line without "=" is ignored.
        EXPECT_EQ(stored.primitive, primitive::SSCS);
        EXPECT_EQ(stored.correlationNumber, 2u);
        EXPECT_EQ(stored.status, 0);
        const Message refused = client.request(primitive::SSCQ, 2, "no.such.key=1\nnetwork.lan.ipaddr=10.0.0.1\n");
        EXPECT_EQ(refused.status, 1);

        // The status answer has 12 keys and echoes correlation 1.
        const Message status = client.request(primitive::STRQ, 1);
        EXPECT_EQ(status.primitive, primitive::STRS);
        EXPECT_EQ(status.correlationNumber, 1u);
        EXPECT_EQ(status.status, 0);
        const auto statusKeys = parsePayload(status.payload);
        EXPECT_EQ(statusKeys.size(), 12u);
        EXPECT_EQ(statusKeys.count("interface.mobile.rssi"), 1u);
        EXPECT_EQ(statusKeys.count("interface.tap_kesp.enabled"), 1u);

        // The explicit length of 9 covers the four leading bytes plus "image".
        const Message goodImage = client.request(primitive::FURQ, 0, std::string("\x27\x05\x19\x56image", 9));
        EXPECT_EQ(goodImage.primitive, primitive::FURS);
        EXPECT_EQ(goodImage.status, 0);
        // Only those three leading bytes, with nothing after them, is refused with status 1.
        EXPECT_EQ(client.request(primitive::FURQ, 0, "\x27\x05\x19").status, 1);

        // LCFG is sent without waiting for an answer; the close follows at once.
        client.send(primitive::LCFG, 0);
        client.close(BeastClient::normalClosure);
    }
    {
        // A fresh connection must see the values stored by the first, so the configuration
        // outlives its connection.
        BeastClient again(sim.port);
        const auto keys = parsePayload(again.request(primitive::SGRQ, 0).payload);
        EXPECT_EQ(keys.at("network.mobile.apn"), "a=b");
        EXPECT_EQ(keys.at("network.mobile.password"), "Geheim-77");
        EXPECT_EQ(keys.at("network.lan.ipaddr"), "10.0.0.1");
        EXPECT_EQ(keys.count("no.such.key"), 0u);
        again.close(BeastClient::normalClosure);
    }

    // Waiting for conn 2 to close means every line from both connections is written before the
    // one-shot read below.
    ASSERT_TRUE(waitForLogLine(sim.log, "\"event\":\"closed\",\"conn\":2"));
    const auto log = readLines(sim.log);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return std::regex_search(line, std::regex(
            "\"event\":\"recv\",\"conn\":1,\"primitive\":\"KALV\",\"correlation\":8000,"
            "\"status\":0,\"length\":0"));
    }));
    // The refused SSCQ leaves a send line with status 1 and an empty payload.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.find("\"event\":\"send\",\"conn\":1,\"primitive\":\"SSCS\",\"correlation\":2,"
                         "\"status\":1,\"length\":0") != std::string::npos;
    }));
    // Payloads, and with them the secrets, stay out of the log unless asked for; so do
    // digests of key=value payloads, which a short PIN would not survive.
    for (const auto& line : log) {
        // Only FURQ lines may carry a digest; configuration lines must carry neither a digest nor
        // the password.
        if (line.find("\"primitive\":\"FURQ\"") == std::string::npos) {
            EXPECT_EQ(line.find("\"sha256\""), std::string::npos) << line;
        }
        EXPECT_EQ(line.find("Geheim-77"), std::string::npos) << line;
        EXPECT_EQ(line.find("\"payload\""), std::string::npos) << line;
    }
}

TEST(DeviceSimProtocol, padsTheConfigurationAnswerToTheSizeAsked)
{
    // Asks for a configuration answer of 100000 bytes.
    RunningSim sim({"--announce-interval", "0", "--pad-configuration", "100000"});
    ASSERT_NE(sim.port, 0) << sim.process->standardError();
    BeastClient client(sim.port);
    const Message configuration = client.request(primitive::SGRQ, 0);
    // The padding counts the protocol header, so payload plus header equals exactly the size
    // asked.
    EXPECT_EQ(configuration.payload.size() + kesp::connect::headerSize, 100000u);
    const auto pairs = parsePayload(configuration.payload);
    EXPECT_EQ(pairs.at("network.lan.ipaddr"), "192.168.1.1");
    // Padding is made of key=value lines; more than 2000 of them are expected.
    EXPECT_GT(pairs.size(), 2000u); // lines as long as real ones
    // The status is not padded.
    EXPECT_LT(client.request(primitive::STRQ, 1).payload.size(), 1000u);
}

TEST(DeviceSimConnection, logsTheClientsCloseFrameAndWhetherItHadABody)
{
    // --log-payloads writes each payload into the log as a JSON string.
    RunningSim sim({"--announce-interval", "0", "--log-payloads"});
    ASSERT_NE(sim.port, 0) << sim.process->standardError();
    {
        BeastClient client(sim.port);
        // The payload holds double quotes, a backslash and a newline, all of which JSON must
        // escape.
        client.request(primitive::SSCQ, 2, "network.mobile.apn=\"quoted\"\\\n");
        client.close(std::nullopt); // no code: an empty close frame
    }
    {
        BeastClient client(sim.port);
        // Code 1001 is the standard WebSocket "going away" close code.
        client.close(BeastClient::goingAway);
    }
    // Once conn 2 has closed, conn 1's lines are already in the log.
    ASSERT_TRUE(waitForLogLine(sim.log, "\"event\":\"closed\",\"conn\":2"));
    // An empty close frame is logged with body false and no code.
    EXPECT_TRUE(waitForLogLine(sim.log, "\"event\":\"close-frame\",\"conn\":1,\"body\":false\\}"));
    EXPECT_TRUE(waitForLogLine(sim.log, "\"event\":\"close-frame\",\"conn\":2,\"body\":true,\"code\":1001\\}"));
    EXPECT_TRUE(waitForLogLine(sim.log, "\"event\":\"closed\",\"conn\":1,\"reason\":\"close\"\\}"));
    // With --log-payloads the payload is there, escaped as a JSON string.
    EXPECT_TRUE(waitForLogLine(
        sim.log, R"("payload":"network.mobile.apn=\\"quoted\\"\\\\\\n")"));
}

TEST(DeviceSimConnection, dropsAClientWhoseAnnouncedKeepAliveIntervalRunsOut)
{
    // Only the default behaviour is under test here, so no fault options are passed.
    RunningSim sim({"--announce-interval", "0"});
    ASSERT_NE(sim.port, 0) << sim.process->standardError();
    BeastClient client(sim.port);
    // A short announced interval, far below the 10 s the device waits for a first KALV.
    client.send(primitive::KALV, 300);
    // The simulator must drop the connection without sending a close frame.
    EXPECT_FALSE(client.readEndsWithCloseFrame()) << "expected a drop without a close frame";
    const auto closed = waitForLogLine(sim.log, "\"event\":\"closed\",\"conn\":1");
    ASSERT_TRUE(closed);
    // The closed event names keepalive-timeout as its reason.
    EXPECT_NE(closed->find("\"reason\":\"keepalive-timeout\""), std::string::npos) << *closed;
    // No close-frame event may appear at all, since the client never sent one.
    for (const auto& line : readLines(sim.log))
        EXPECT_EQ(line.find("close-frame"), std::string::npos) << line;
}

// The hostile faults, each as a client sees it: the option, a request (or none), how long
// to watch and for how many frames, what must have arrived and the log line it leaves.
struct HostileCase
{
    // Also names the parameterised test and its configuration file, so it must be a valid test
    // name.
    const char* name;
    std::vector<std::string> arguments;
    std::string configuration; // --config file contents, when not empty
    std::uint32_t request;     // 0: send nothing
    // watch stops as soon as this many frames are complete, without waiting out the full time.
    std::size_t enoughFrames;
    // Also the deadline for every read; watches over 10 s make the client announce a longer
    // keep-alive.
    std::chrono::milliseconds watch;
    // Runs inside the lambda, so an ASSERT failure only returns from the check itself.
    std::function<void(const RawClient::View&)> check;
    // A regex searched for, with up to 5 s of polling, after the client has disconnected.
    std::string logPattern;
};

class DeviceSimHostile : public testing::TestWithParam<HostileCase>
{
};

TEST_P(DeviceSimHostile, showsTheFaultToARawClient)
{
    const HostileCase& fault = GetParam();
    std::vector<std::string> arguments = fault.arguments;
    // Appended after the fault's own options.
    arguments.insert(arguments.end(), {"--announce-interval", "0"});
    // The path is built even when no configuration is written; removing a missing file at the end
    // is harmless.
    const std::string config = tempPath(std::string(fault.name) + ".conf");
    if (!fault.configuration.empty()) {
        std::ofstream(config, std::ios::binary) << fault.configuration;
        arguments.insert(arguments.end(), {"--config", config});
    }
    RunningSim sim(arguments);
    ASSERT_NE(sim.port, 0) << sim.process->standardError();
    {
        // The block scope ends the connection before the log is checked, so disconnect events can
        // be written.
        RawClient client(sim.port);
        // The device drops a client silent for 10 s; a watch that may last longer (a
        // slow machine, a sanitizer build) announces a longer wait, as a client does.
        if (fault.watch > std::chrono::seconds(10))
            client.send(primitive::KALV, static_cast<std::uint32_t>(fault.watch.count()) * 2);
        if (fault.request)
            client.send(fault.request, 0);
        // enoughFrames lets floods end early once the expected count has arrived.
        fault.check(client.watch(fault.watch, fault.enoughFrames));
    }
    EXPECT_TRUE(waitForLogLine(sim.log, fault.logPattern)) << fault.logPattern;
    // Removed only after the simulator has read it.
    std::remove(config.c_str());
}

// The first four payload bytes of every flood frame.
const std::string zzzz = "ZZZZ";

INSTANTIATE_TEST_SUITE_P(
    Faults, DeviceSimHostile,
    testing::Values(
        HostileCase{"textAnswers", {"--text-answers"}, {}, primitive::SGRQ, 1, 5s,
                    [](const RawClient::View& view) {
                        ASSERT_EQ(view.frames.size(), 1u);
                        // The answer comes as a text frame, yet it still carries a well-formed
                        // SGRS message.
                        EXPECT_EQ(view.frames[0].opcode, textOpcode);
                        ASSERT_TRUE(messageOf(view.frames[0]));
                        EXPECT_EQ(messageOf(view.frames[0])->primitive, primitive::SGRS);
                    },
                    "\"event\":\"send-text\",\"conn\":1,\"primitive\":\"SGRS\""},
        HostileCase{"wrongCorrelation", {"--wrong-correlation"}, {}, primitive::STRQ, 1, 5s,
                    [](const RawClient::View& view) {
                        ASSERT_EQ(view.frames.size(), 1u);
                        ASSERT_TRUE(messageOf(view.frames[0]));
                        EXPECT_EQ(messageOf(view.frames[0])->primitive, primitive::STRS);
                        // The request went out with correlation 0, but the answer carries 4242.
                        EXPECT_EQ(messageOf(view.frames[0])->correlationNumber, 4242u);
                    },
                    "\"event\":\"send\",\"conn\":1,\"primitive\":\"STRS\",\"correlation\":4242"},
        HostileCase{"unsolicited", {"--unsolicited", "30"}, {}, 0, 4, 5s,
                    [](const RawClient::View& view) {
                        // With no request sent, the four answer kinds arrive on their own, in this
                        // order.
                        ASSERT_EQ(view.frames.size(), 4u);
                        std::vector<std::uint32_t> primitives;
                        for (const auto& frame : view.frames)
                            primitives.push_back(messageOf(frame) ? messageOf(frame)->primitive : 0);
                        EXPECT_EQ(primitives, (std::vector<std::uint32_t>{primitive::SGRS, primitive::SSCS,
                                                                           primitive::STRS, primitive::FURS}));
                    },
                    "\"primitive\":\"FURS\".*\"unsolicited\":true"},
        HostileCase{"floodOfSmallFrames", {"--flood", "10"}, {}, primitive::SGRQ, 5000, 10s,
                    [](const RawClient::View& view) {
                        // The check stops at 5000 frames; the log must count at least 1000, a
                        // first digit from 1 to 9 and three or more digits after it.
                        ASSERT_EQ(view.frames.size(), 5000u);
                        for (const auto& frame : view.frames) {
                            ASSERT_EQ(frame.opcode, binaryOpcode);
                            // Flood frames take the place of the SGRS that was asked for.
                            ASSERT_EQ(frame.payload.substr(0, 4), zzzz); // never the SGRS asked for
                            // Each frame is 10 bytes long, the size given to --flood.
                            ASSERT_EQ(frame.length, 10u);
                        }
                    },
                    "\"event\":\"flood-end\",\"conn\":1,\"count\":[1-9][0-9]{3,}"},
        HostileCase{"floodOfLargestMessages", {"--flood", "32000000"}, {}, 0, 2, 30s,
                    [](const RawClient::View& view) {
                        // Each 32000000-byte frame is counted in full, but consume keeps only its
                        // first 64 KiB.
                        ASSERT_EQ(view.frames.size(), 2u);
                        for (const auto& frame : view.frames) {
                            EXPECT_EQ(frame.length, 32000000u);
                            EXPECT_EQ(frame.payload.substr(0, 4), zzzz);
                        }
                    },
                    "\"event\":\"flood\",\"conn\":1,\"kind\":\"frames\",\"bytes\":32000000"},
        HostileCase{"pingFlood", {"--ping-flood"}, {}, primitive::STRQ, 2000, 10s,
                    [](const RawClient::View& view) {
                        // The STRQ is answered with at least 2000 ping frames.
                        ASSERT_EQ(view.frames.size(), 2000u);
                        for (const auto& frame : view.frames)
                            ASSERT_EQ(frame.opcode, pingOpcode);
                    },
                    "\"event\":\"flood-end\",\"conn\":1,\"count\":[1-9][0-9]{3,}"},
        HostileCase{"drip", {"--drip", "1"}, {}, primitive::STRQ, 1, 10s,
                    [](const RawClient::View& view) {
                        ASSERT_EQ(view.frames.size(), 1u);
                        ASSERT_TRUE(messageOf(view.frames[0]));
                        EXPECT_EQ(messageOf(view.frames[0])->primitive, primitive::STRS);
                        // Every byte of the frame, header included, came in a read of its own.
                        EXPECT_EQ(view.largestRead, 1u);
                        // The header bytes also come one per read, so reads exceed the payload
                        // length.
                        EXPECT_GT(view.reads, view.frames[0].length);
                    },
                    "\"event\":\"send-drip\",\"conn\":1,\"primitive\":\"STRS\""},
        HostileCase{"lyingLength", {"--lying-length", "1000"}, {}, primitive::SGRQ, 1, 1s,
                    [](const RawClient::View& view) {
                        // The header announces 1000 bytes but only 10 arrive, so no frame ever
                        // completes within the 1 s watch.
                        EXPECT_TRUE(view.frames.empty());
                        ASSERT_TRUE(view.unfinished);
                        EXPECT_EQ(view.unfinished->length, 1000u);
                        EXPECT_EQ(view.unfinished->received, 10u);
                        // The 10 bytes carried begin with the answer's primitive.
                        EXPECT_EQ(view.unfinished->payload.substr(0, 4), "SGRS");
                    },
                    "\"event\":\"send-lying-length\",\"conn\":1,\"primitive\":\"SGRS\".*\"announced\":1000,"
                    "\"carried\":10"},
        HostileCase{"lyingLengthBeyondAnyLimit", {"--lying-length", "4294967296"}, {}, primitive::SGRQ, 1, 1s,
                    [](const RawClient::View& view) {
                        EXPECT_TRUE(view.frames.empty());
                        ASSERT_TRUE(view.unfinished);
                        // 4294967296 is 2^32. It fits only the 64-bit extended length, so the
                        // parser must not cut it to 32 bits.
                        EXPECT_EQ(view.unfinished->length, 4294967296u);
                        EXPECT_EQ(view.unfinished->received, 10u);
                    },
                    "\"announced\":4294967296"},
        HostileCase{"controlCharactersAndInvalidUtf8",
                    {"--log-payloads"},
                    "network.mobile.apn=\x1b[2J\x1b]0;owned\a\nwireless.radio0_ap.ssid=a\rb\xff\xfe\xc3\n",
                    primitive::SGRQ, 1, 5s,
                    [](const RawClient::View& view) {
                        // Escape sequences, a carriage return and invalid UTF-8 in the
                        // configuration must reach the client byte for byte.
                        ASSERT_EQ(view.frames.size(), 1u);
                        const auto message = messageOf(view.frames[0]);
                        ASSERT_TRUE(message);
                        const auto keys = parsePayload(message->payload);
                        EXPECT_EQ(keys.at("network.mobile.apn"), "\x1b[2J\x1b]0;owned\a");
                        EXPECT_EQ(keys.at("wireless.radio0_ap.ssid"), "a\rb\xff\xfe\xc3");
                    },
                    // The log stays valid JSON whatever the payload holds.
                    R"(\\u001b\[2J\\u001b\]0;owned\\u0007.*a\\rb\\u00ff\\u00fe\\u00c3)"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });
