// Upload throughput, sender CPU and memory: one firmware-sized image sent through
// ConfigurationClient (sendRequest and sendFramed), through the whole firmware procedure
// of RouterLink from a file, with Boost.Beast's WebSocket client as a user would
// write it, and over a plain TLS stream, the practical limit, written once with one
// blocking write and once asynchronously, as every sender of ours must write since it
// shares the program's event loop. The first table measures the senders: every
// WebSocket sender goes to a sink of ours that reads frames without unmasking them,
// the plain stream to a plain TLS sink of the same cost, so the receiver is not what
// is measured. The second table sends the same to the simulated router, whose receive
// path costs far more. Each sender runs in a child process of its own so its peak
// memory is its own; the figures are medians (speed, CPU) and maxima (memory) over the
// runs.

#include "TlsSink.h"
#include "WebSocketSink.h"
#include "UploadVariants.h"

#include <ChildProcess.h>
#include <ProcessTimes.h>

#include <boost/crc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t mib = 1024 * 1024;

struct Variant
{
    const char* name;
    const char* title;
};

// This order is both the order in which each run goes through the senders and the order of rows in
// both tables. name is the word that --only and --child take.
const Variant variants[] = {
    {"request", "ConfigurationClient::sendRequest"},
    {"framed", "ConfigurationClient::sendFramed"},
    {"procedure", "RouterLink::uploadFirmware (from file)"},
    {"beast", "Boost.Beast WebSocket client"},
    {"tls", "plain TLS stream (no WebSocket)"},
    {"tls-async", "plain TLS stream, written asynchronously"},
};

int usage()
{
    std::cerr << "usage: bench-upload [--size MIB] [--runs N] [--only SENDER]\n"
                 "senders: request, framed, procedure, beast, tls, tls-async\n";
    return 2;
}

// Writes value most significant byte first: 0x12345678 becomes 12 34 56 78.
void putBigEndian(char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// The image: a sound legacy image (64-byte header with magic, header CRC, size and data
// CRC, as the program checks before sending), its data bytes that no layer could compress.
bool writeImage(const std::string& fileName, std::size_t size)
{
    constexpr std::size_t headerSize = 64;
    size = std::max(size, headerSize);
    std::vector<char> bytes(size, '\0');
    // A xorshift generator fills the data 8 bytes per step, and the last step copies only what is
    // left. For example, a 70-byte image gets data bytes 64 to 69 from one 6-byte copy.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = headerSize; i < size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(bytes.data() + i, &state, std::min<std::size_t>(8, size - i));
    }
    char* header = bytes.data();
    boost::crc_32_type dataCrc;
    // The data CRC covers everything from offset 64 on and is taken before any header field is
    // written.
    dataCrc.process_bytes(header + headerSize, size - headerSize);
    putBigEndian(header, 0x27051956);
    putBigEndian(header + 8, 1765843200);
    putBigEndian(header + 12, static_cast<std::uint32_t>(size - headerSize));
    putBigEndian(header + 24, dataCrc.checksum());
    std::memcpy(header + 32, "KESP-bench", 10);
    // The header CRC covers all 64 header bytes while its own field at offset 4 is still zero, and
    // it is stored there last. Writing that field earlier would change the sum.
    boost::crc_32_type headerCrc;
    headerCrc.process_bytes(header, headerSize);
    putBigEndian(header + 4, headerCrc.checksum());
    std::ofstream file(fileName, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(size));
    return static_cast<bool>(file.flush());
}

// Child side. The target is a port number: the WebSocket senders get it as a wss URI on ::1, and
// Beast and plain TLS get the bare port. The result goes out as one 'result key=value ...' line on
// stdout for runVariant to parse, and the exit status is 0 only when the upload succeeded.
int runChild(const std::string& variant, const std::string& target, const std::string& fileName, std::size_t size)
{
    UploadResult result;
    const std::string uri = "wss://[::1]:" + target;
    const auto port = static_cast<std::uint16_t>(std::stoi(target));
    if (variant == "request")
        result = uploadWithSendRequest(uri, fileName, size);
    else if (variant == "framed")
        result = uploadWithSendFramed(uri, fileName, size);
    else if (variant == "procedure")
        result = uploadWithProcedure(uri, fileName);
    else if (variant == "beast")
        result = uploadWithBeast(port, fileName, size);
    else if (variant == "tls")
        result = uploadOverPlainTls(port, fileName, size, Writing::Blocking);
    else if (variant == "tls-async")
        result = uploadOverPlainTls(port, fileName, size, Writing::Asynchronous);
    else
        return usage();
    std::cout << "result ok=" << result.ok << " seconds=" << result.seconds << " cpu=" << result.cpuSeconds
              << " growth=" << result.peakGrowth
              << " reset=" << result.peakResetWorked << std::endl;
    return result.ok ? 0 : 1;
}

// Holds one sender's figures against one receiver over all runs. Each vector gets one entry per
// successful run; peakGrowth keeps the largest growth, and resetWorked says whether every run's
// probe reset worked.
struct Figures
{
    std::vector<double> seconds;
    std::vector<double> senderCpu;
    std::vector<double> receiverCpu;
    std::size_t peakGrowth = 0;
    bool resetWorked = true;
};

// receiverCpu gives the receiver's CPU seconds so far; its growth over the child's
// life is what receiving the upload cost, connection set-up included.
bool runVariant(const std::string& self, const std::string& variant, const std::string& target,
                const std::string& fileName, std::size_t size, const std::function<double()>& receiverCpu,
                Figures& figures)
{
    // Read before the child starts, so the receiver's figure includes connection set-up and the
    // child's whole life.
    const double receiverBefore = receiverCpu();
    ChildProcess child({self, "--child", variant, "--target", target, "--file", fileName, "--bytes",
                        std::to_string(size)});
    std::string line;
    bool ok = false;
    // Reads output lines, with 600000 ms allowed for each, until readLine fails, and skips lines
    // that do not start with 'result '. Each pair splits at its first '=': 'growth=1048576' gives
    // key growth and value 1048576.
    while (child.readLine(line, 600000)) {
        if (line.rfind("result ", 0) != 0)
            continue;
        std::map<std::string, std::string> values;
        std::istringstream pairs(line.substr(7));
        std::string pair;
        while (pairs >> pair) {
            const auto equals = pair.find('=');
            values[pair.substr(0, equals)] = pair.substr(equals + 1);
        }
        ok = values["ok"] == "1";
        // A failed run adds nothing, so every median is over successful runs only.
        if (ok) {
            figures.seconds.push_back(std::stod(values["seconds"]));
            figures.senderCpu.push_back(std::stod(values["cpu"]));
            figures.peakGrowth = std::max<std::size_t>(figures.peakGrowth, std::stoull(values["growth"]));
            figures.resetWorked = figures.resetWorked && values["reset"] == "1";
        }
    }
    // A run counts only when the child exits with status 0 and its result line also said ok.
    const bool ended = child.wait() == 0;
    if (ok)
        figures.receiverCpu.push_back(receiverCpu() - receiverBefore);
    return ended && ok;
}

// Takes the values by copy so that sorting leaves the caller's figures alone. With an even count
// it picks the upper middle value, so 4 values give the third smallest; an empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults to a 64 MiB image and three runs. Options come in pairs, so an option without a
    // value is a usage error. --bytes sets an exact size and is what the parent passes to its
    // children; --size counts in MiB.
    std::size_t size = 64 * mib;
    int runs = 3;
    std::string child, target, fileName, only;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (option == "--size")
            size = std::stoull(value) * mib;
        else if (option == "--bytes")
            size = std::stoull(value);
        else if (option == "--runs")
            runs = std::max(1, std::stoi(value));
        else if (option == "--only")
            only = value;
        else if (option == "--child")
            child = value;
        else if (option == "--target")
            target = value;
        else if (option == "--file")
            fileName = value;
        else
            return usage();
    }
    // With --child set, this process is a single sender run started by runVariant and does nothing
    // else.
    if (!child.empty())
        return runChild(child, target, fileName, size);

    const std::string directory = ChildProcess::ownDirectory();
    // mkdtemp replaces the XXXXXX in place, so folder holds the real path for the image and for
    // the rmdir at the end.
    char folder[] = "/tmp/kesp-bench-upload-XXXXXX";
    if (!mkdtemp(folder)) {
        std::cerr << "cannot create a temporary folder\n";
        return 1;
    }
    fileName = std::string(folder) + "/image.qzw";
    if (!writeImage(fileName, size)) {
        std::cerr << "cannot write " << fileName << '\n';
        return 1;
    }

    // The simulator is given port 0 and reports the port it got on a 'ready port=N' line. It has
    // 10 s per line of output to do so.
    ChildProcess simulator({directory + "/kesp-device-sim", "--port", "0", "--announce-interval", "0"});
    std::string line, simulatorPort;
    while (simulatorPort.empty() && simulator.readLine(line, 10000)) {
        if (line.rfind("ready port=", 0) == 0)
            simulatorPort = line.substr(11);
    }
    if (simulatorPort.empty()) {
        std::cerr << "kesp-device-sim did not get ready\n";
        return 1;
    }
    TlsSink tlsSink;
    WebSocketSink webSocketSink;

    std::cout << "upload: " << size / mib << " MiB image on ::1, " << runs
              << " runs per sender and receiver, each sender in a child process\n";
    // The sinks are threads of this otherwise waiting process.
    const std::function<double()> sinkCpu = &ProcessTimes::self;
    // The simulator is a separate process, so its CPU time is read by pid rather than from this
    // process.
    const std::function<double()> simulatorCpu = [&] { return ProcessTimes::of(simulator.pid()); };
    std::map<std::string, Figures> toSink, toSimulator;
    bool allOk = true;
    for (int run = 0; run < runs; ++run) {
        for (const Variant& variant : variants) {
            const std::string name = variant.name;
            if (!only.empty() && name != only)
                continue;
            // The plain TLS senders go to TlsSink and all the others to the WebSocket sink. Each
            // run goes through the senders in turn, so the runs of different senders interleave.
            const bool plain = name == "tls" || name == "tls-async";
            const std::string sinkPort = std::to_string(plain ? tlsSink.port() : webSocketSink.port());
            // The parent starts its own executable again, found as bench-upload in the directory
            // that also holds kesp-device-sim.
            if (!runVariant(directory + "/bench-upload", name, sinkPort, fileName, size, sinkCpu, toSink[name])) {
                std::cerr << "upload: " << name << " to the sink failed in run " << run + 1 << '\n';
                allOk = false;
            }
            if (plain)
                continue; // the simulator speaks WebSocket only
            if (!runVariant(directory + "/bench-upload", name, simulatorPort, fileName, size, simulatorCpu,
                            toSimulator[name])) {
                std::cerr << "upload: " << name << " to the simulator failed in run " << run + 1 << '\n';
                allOk = false;
            }
        }
    }
    // Clean-up runs before the tables are printed. A failed run still reaches this point, and its
    // sender's row uses whatever runs succeeded.
    simulator.terminate();
    std::remove(fileName.c_str());
    rmdir(folder);

    auto mbps = [&](std::map<std::string, Figures>& figures, const std::string& name) {
        const double seconds = median(figures[name].seconds);
        // Uses decimal megabytes: a 64 MiB image (67108864 bytes) in 0.5 s gives 134.2. A sender
        // with no successful run gives 0.
        return seconds > 0 ? static_cast<double>(size) / seconds / 1e6 : 0.0;
    };
    auto peakX = [&](std::map<std::string, Figures>& figures, const std::string& name) {
        // Gives the peak growth as a multiple of the image: a growth of 128 MiB for a 64 MiB image
        // gives 2.00.
        return static_cast<double>(figures[name].peakGrowth) / static_cast<double>(size);
    };
    // A zero denominator, as from a sender with no successful run, gives 0 rather than a division
    // by zero.
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    auto table = [&](const char* heading, std::map<std::string, Figures>& figures) {
        std::printf("\n%s\n%-44s %8s %7s %10s %12s %9s %7s\n", heading, "sender", "seconds", "MB/s", "sender CPU",
                    "receiver CPU", "peak MiB", "peak_x");
        for (const Variant& variant : variants) {
            // Only senders that were run against this receiver get a row. Plain TLS never reaches
            // toSimulator, and --only limits both maps.
            if (!figures.count(variant.name))
                continue;
            const Figures& f = figures[variant.name];
            // Time and CPU are medians, while peak memory is the maximum over all runs, shown in
            // MiB and as a multiple of the image.
            std::printf("%-44s %8.3f %7.1f %9.3fs %11.3fs %9.1f %7.2f%s\n", variant.title, median(f.seconds),
                        mbps(figures, variant.name), median(f.senderCpu), median(f.receiverCpu),
                        static_cast<double>(f.peakGrowth) / mib, peakX(figures, variant.name),
                        f.resetWorked ? "" : "  (peak not reset: may undercount)");
        }
    };
    table("to the benchmark's sinks (WebSocket frames read without unmasking; plain TLS for the last row)", toSink);
    table("to kesp-device-sim (its receive path included)", toSimulator);
    std::printf("\nseconds and MB/s: from the send until the receiver's answer; CPU: medians, the receiver's "
                "over the whole connection; peak: highest growth of the sender's resident set above its size "
                "before the image was read, as a multiple of the image\n");
    // The summary lines use operator[], which adds an empty Figures for a sender left out by
    // --only; the ratios involving it then print as 0.
    const double tlsCpu = median(toSink["tls"].senderCpu);
    std::printf("to the plain TLS stream written asynchronously: the procedure %.2f of its throughput at "
                "%.2fx its CPU\n",
                ratio(mbps(toSink, "procedure"), mbps(toSink, "tls-async")),
                ratio(median(toSink["procedure"].senderCpu), median(toSink["tls-async"].senderCpu)));
    std::printf("to the simulator: sendRequest %.2f of Beast's throughput, the procedure %.2f\n",
                ratio(mbps(toSimulator, "request"), mbps(toSimulator, "beast")),
                ratio(mbps(toSimulator, "procedure"), mbps(toSimulator, "beast")));
    // Prints one line of key=value ratios. Apart from the two peak multiples, each ratio compares
    // a sender with the blocking plain TLS sender.
    std::printf("upload procedure_vs_tls=%.2f procedure_cpu_x=%.2f request_vs_tls=%.2f peak_x=%.2f "
                "framed_vs_tls=%.2f beast_vs_tls=%.2f request_cpu_x=%.2f request_peak_x=%.2f "
                "async_tls_vs_tls=%.2f async_tls_cpu_x=%.2f\n",
                ratio(mbps(toSink, "procedure"), mbps(toSink, "tls")),
                ratio(median(toSink["procedure"].senderCpu), tlsCpu),
                ratio(mbps(toSink, "request"), mbps(toSink, "tls")), peakX(toSink, "procedure"),
                ratio(mbps(toSink, "framed"), mbps(toSink, "tls")), ratio(mbps(toSink, "beast"), mbps(toSink, "tls")),
                ratio(median(toSink["request"].senderCpu), tlsCpu), peakX(toSink, "request"),
                ratio(mbps(toSink, "tls-async"), mbps(toSink, "tls")),
                ratio(median(toSink["tls-async"].senderCpu), tlsCpu));
    // Returns 1 when any single run failed, even though the tables may show figures from the runs
    // that succeeded.
    return allOk ? 0 : 1;
}
