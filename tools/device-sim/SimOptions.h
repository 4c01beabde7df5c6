#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What the simulator was asked to be and which faults it is to show, as read from its
// command line. Plain values: nothing here opens a file or a socket.
struct SimOptions
{
    std::string model = "KESP-Rovured-M";
    std::string serial = "KR0000001";
    std::string firmware = "2.0.0";
    // Where the serial number's certificate is kept between runs (CertificateStore);
    // empty: the default folder.
    std::string certificateFolder;
    bool newCertificate = false;

    std::string listenAddress = "::1";
    std::uint16_t port = 5554;                    // 0 lets the system pick one
    std::string announceTo = "::1";               // ADDR or ADDR%IFNAME
    std::uint16_t announcePort = 5554;
    unsigned announceIntervalMs = 1000;           // 0: never announce

    std::string configFile;
    std::string statusScriptFile;
    std::string logFile;
    bool logPayloads = false;
    bool exitWithParent = false;

    // Faults. Primitives are keyed by the request they concern (SGRQ, not SGRS).
    std::set<std::uint32_t> noAnswer;
    std::map<std::uint32_t, unsigned> delayMs;
    std::map<std::uint32_t, std::uint16_t> answerStatus;
    std::optional<unsigned> closeAfterMs;
    std::optional<unsigned> dropAfterMs;
    bool ignoreClose = false;
    std::set<std::string> ignoredKeys;           // answered for, not stored, on a write
    bool refuseUpgrade = false;
    bool junk = false;
    std::optional<std::size_t> oversizeBytes;
    std::optional<std::size_t> padConfigurationBytes; // the whole SGRS message, header included
    std::string tlsVersion;                       // empty: whatever OpenSSL allows
    // Hostile peers: answers in the wrong form, answers nobody asked for, floods.
    bool textAnswers = false;
    bool wrongCorrelation = false;
    std::optional<unsigned> unsolicitedMs;
    std::optional<std::size_t> floodBytes;
    bool pingFlood = false;
    std::optional<unsigned> dripMs;
    std::optional<std::uint64_t> lyingLength;

    bool help = false;
    bool version = false;

    // Reads argv[1..]; on a bad option returns nothing and says why in error.
    static std::optional<SimOptions> parse(const std::vector<std::string>& arguments,
                                           std::string& error);
    static const char* usage();
};
