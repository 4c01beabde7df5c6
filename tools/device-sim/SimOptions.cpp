/*
 * Turns the command line into a SimOptions in a single pass. Options that take no value set a flag
 * and move on. Any other name must be in the withValue set and takes the next argument as its
 * value. Small helpers check that value: unsigned numbers, seconds with decimals, four-letter
 * primitives, or PRIM:N pairs. The first bad argument stops parsing, and error is set to the
 * option's name and the reason. Fault maps are keyed by the request primitive, so an answer's name
 * and its request's name land in the same entry.
 */
#include "SimOptions.h"

#include <connect/Framing.h>
#include <connect/Protocol.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {

namespace primitive = kesp::connect::primitive;

// Returned by usage(). parse never reads this text, so an option added to or renamed in parse must
// be changed here by hand.
const char usageText[] =
    "usage: kesp-device-sim [OPTIONS]\n"
    "\n"
    "A simulated KESP Rovured M: announces itself over UDP and serves the configuration\n"
    "protocol over a TLS WebSocket. Prints \"ready port=N\" once it listens; stops on\n"
    "SIGINT or SIGTERM.\n"
    "\n"
    "Identity:\n"
    "  --model M                 model name (default KESP-Rovured-M)\n"
    "  --serial S                serial number, also the certificate's CN (default KR0000001)\n"
    "  --firmware F              firmware revision (default 2.0.0)\n"
    "  --certificate-dir DIR     where each serial number's certificate and key are kept\n"
    "                            between runs, as a router keeps its own (default\n"
    "                            $XDG_DATA_HOME/kesp-device-sim/certificates or\n"
    "                            ~/.local/share/kesp-device-sim/certificates); the first\n"
    "                            start for a serial number makes and stores one\n"
    "  --new-certificate         make a new certificate for the serial number and keep it\n"
    "                            in place of the old one, as a router does after a reset\n"
    "\n"
    "Network:\n"
    "  --listen ADDR             address to serve and announce from (default ::1)\n"
    "  --port N                  TCP port to serve on (default 5554; 0 picks a free one)\n"
    "  --announce-to ADDR[%IF]   where announcements go (default ::1; ff02::1%eth0 for a link)\n"
    "  --announce-port N         UDP port announcements go to (default 5554)\n"
    "  --announce-interval S     seconds between announcements, to the millisecond (default\n"
    "                            1; 0 never announces)\n"
    "\n"
    "Data:\n"
    "  --config FILE             key=value lines overriding the default configuration;\n"
    "                            only the device's 28 configuration keys are allowed\n"
    "  --status-script FILE      status maps to replay instead of the simulated status:\n"
    "                            key=value lines, a blank line ends one map, lines starting\n"
    "                            with # are comments. The n-th STRS carries the n-th map laid\n"
    "                            over the status before it (the first over a device whose\n"
    "                            links are all up); after the last map it stays.\n"
    "\n"
    "Log:\n"
    "  --log FILE                write every event as one JSON object per line\n"
    "  --log-payloads            also log payloads (they can hold the PIN, APN password and\n"
    "                            WiFi key; off by default)\n"
    "                            Events: listening, open, recv, send, recv-text, recv-short,\n"
    "                            send-text, send-short, close-frame, closed, refused-upgrade,\n"
    "                            tls-failed. \"closed\" gives a reason: close (closing\n"
    "                            handshake), keepalive-timeout, drop (--drop-after),\n"
    "                            close-ignored (--ignore-close, then the client cut the TCP),\n"
    "                            close-timeout (our close frame went unanswered) or lost.\n"
    "                            The hostile faults add send-drip, send-lying-length, flood\n"
    "                            (as one begins) and flood-end (with the count sent); an\n"
    "                            answer nobody asked for is a send with \"unsolicited\":true.\n"
    "\n"
    "Faults (PRIM is a request such as SGRQ; its answer's name means the same):\n"
    "  --no-answer PRIM          never answer PRIM (repeatable)\n"
    "  --delay PRIM:MS           answer PRIM only after MS milliseconds (repeatable)\n"
    "  --status PRIM:N           answer PRIM with status N (repeatable)\n"
    "  --close-after MS          send a close frame MS ms after the WebSocket opens\n"
    "  --drop-after MS           drop the TCP connection without a close frame MS ms after open\n"
    "  --ignore-close            never answer the client's close frame and keep the TCP open\n"
    "  --ignore-key KEY          answer a write as taken but keep KEY's old value (repeatable)\n"
    "  --refuse-upgrade          answer the WebSocket upgrade with HTTP 403\n"
    "  --junk                    after open send a text message, a 9-byte binary message and\n"
    "                            a frame of the unknown primitive ZZZZ (corr 0xFFFFFFFF,\n"
    "                            status 0xFFFF)\n"
    "  --oversize BYTES          after open send one binary message of BYTES bytes\n"
    "  --tls VERSION             accept only TLS VERSION (1.1, 1.2 or 1.3; 1.1 plays an old\n"
    "                            device that a current client refuses)\n"
    "\n"
    "Hostile faults (a router gone wrong; a client must survive each):\n"
    "  --text-answers            send every answer as a text message (the same bytes)\n"
    "  --wrong-correlation       answer with correlation number 4242, which no request uses\n"
    "  --unsolicited MS          every MS ms after open send an answer nobody asked for:\n"
    "                            SGRS (the configuration), SSCS, STRS (a status), FURS in turn\n"
    "  --flood BYTES             after open send binary messages of BYTES bytes (at least 10:\n"
    "                            frames of the unknown primitive ZZZZ) back to back, as fast\n"
    "                            as the connection takes them, and answer nothing\n"
    "  --ping-flood              after open send WebSocket pings back to back; answer nothing\n"
    "  --drip MS                 write each answer's whole WebSocket frame straight onto TLS\n"
    "                            a byte at a time (one TLS record each), MS ms apart\n"
    "  --pad-configuration BYTES fill the configuration answer with keys nobody knows\n"
    "                            (padding.NNNNNNN=...) up to BYTES bytes in all, header\n"
    "                            included; 32000000 is the most a client takes\n"
    "  --lying-length BYTES      the first answer's WebSocket frame announces BYTES payload\n"
    "                            bytes (at least 11) but carries only its 10-byte header;\n"
    "                            nothing more is sent on that connection\n"
    "  Values with control characters or bytes that are not UTF-8 need no option: --config\n"
    "  and --status-script carry any byte but a line break (a CR only inside a value), and\n"
    "  --model, --serial and --firmware any but white space.\n"
    "\n"
    "  --exit-with-parent        end when the process that started it ends (for tests, so a\n"
    "                            crashed test leaves no simulator behind)\n"
    "  --help                    show this text\n"
    "  --version                 print the version and end\n";

bool parseUnsigned(const std::string& text, unsigned long long max, unsigned long long& value)
{
    // Only digits are accepted, so a sign, leading white space or a "0x" prefix, which strtoull
    // would otherwise take, fails here. The empty string fails too.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // errno is cleared first because strtoull sets it only on failure. A value too large for
    // unsigned long long sets ERANGE and is rejected.
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    // The limit applies after conversion: with max 65535, "70000" fails.
    return errno == 0 && value <= max;
}

// Seconds with up to three decimals ("1", "0.2"), as milliseconds.
bool parseMilliseconds(const std::string& text, unsigned long long maxSeconds, unsigned long long& ms)
{
    // "1.5" splits into whole "1" and fraction "5". The fraction is padded to "500", giving 1500
    // ms. "1." (empty fraction), ".5" (empty whole) and "1.2345" (four decimals) are all rejected.
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    unsigned long long seconds = 0;
    if (!parseUnsigned(whole, maxSeconds, seconds) || fraction.size() > 3
        || (point != std::string::npos && fraction.empty())
        || fraction.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Padding on the right turns tenths and hundredths into thousandths: "2" becomes "200", so 0.2
    // s is 200 ms.
    fraction.resize(3, '0');
    ms = seconds * 1000 + std::strtoull(fraction.c_str(), nullptr, 10);
    // seconds alone may reach maxSeconds, so this catches a fraction on top of it. With 86400,
    // "86400.5" gives 86400500 ms, which is over 86400000 and fails.
    return ms <= maxSeconds * 1000;
}

// Four printable letters, read the way the wire carries them. An answer's name stands
// for the request it answers, so "--status SGRS:1" and "--status SGRQ:1" agree.
std::optional<std::uint32_t> parsePrimitive(const std::string& text)
{
    // Exactly four characters, so "SGR" and "SGRQQ" both fail.
    if (text.size() != 4)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        // Space, control characters and DEL are rejected. Where char is signed, bytes from 0x80 up
        // are negative and fail the first test; where it is unsigned, they fail the second.
        if (c <= 0x20 || c >= 0x7F)
            return std::nullopt;
        // The first character ends up in the highest byte, so "ABCD" becomes 0x41424344.
        value = (value << 8) | static_cast<unsigned char>(c);
    }
    // Only the four known answers are mapped to their requests. Any other name passes through
    // unchanged, so a fault can target an unknown primitive.
    switch (value) {
    case primitive::SGRS: return primitive::SGRQ;
    case primitive::STRS: return primitive::STRQ;
    case primitive::SSCS: return primitive::SSCQ;
    case primitive::FURS: return primitive::FURQ;
    default: return value;
    }
}

// "PRIM:N" for --delay and --status.
bool parsePrimitiveNumber(const std::string& text, unsigned long long max,
                          std::uint32_t& prim, unsigned long long& number)
{
    // The split is at the first colon, so "SGRQ:100" gives SGRQ and 100. "SGRQ" alone, or a value
    // with anything but digits after the colon, fails.
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    const auto parsed = parsePrimitive(text.substr(0, colon));
    if (!parsed || !parseUnsigned(text.substr(colon + 1), max, number))
        return false;
    prim = *parsed;
    return true;
}

} // namespace

const char* SimOptions::usage()
{
    return usageText;
}

std::optional<SimOptions> SimOptions::parse(const std::vector<std::string>& arguments,
                                            std::string& error)
{
    // Fields not set on the command line keep the defaults from SimOptions' own initialisers.
    SimOptions options;
    constexpr auto maxUnsigned = std::numeric_limits<unsigned>::max();
    // An option with a value advances i a second time below, so its value is never read as an
    // option name.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        // Returns std::nullopt, which the return statements that call it turn into an empty
        // std::optional<SimOptions>.
        const auto fail = [&](const std::string& why) {
            error = name + ": " + why;
            return std::nullopt;
        };
        // Options without a value first.
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--version") {
            options.version = true;
            continue;
        }
        if (name == "--log-payloads") {
            options.logPayloads = true;
            continue;
        }
        if (name == "--exit-with-parent") {
            options.exitWithParent = true;
            continue;
        }
        if (name == "--new-certificate") {
            options.newCertificate = true;
            continue;
        }
        if (name == "--ignore-close") {
            options.ignoreClose = true;
            continue;
        }
        if (name == "--refuse-upgrade") {
            options.refuseUpgrade = true;
            continue;
        }
        if (name == "--junk") {
            options.junk = true;
            continue;
        }
        if (name == "--text-answers") {
            options.textAnswers = true;
            continue;
        }
        if (name == "--wrong-correlation") {
            options.wrongCorrelation = true;
            continue;
        }
        if (name == "--ping-flood") {
            options.pingFlood = true;
            continue;
        }
        // Built once, on the first pass. Every name here needs a branch below; a name listed here
        // with no branch would take its value and silently ignore it.
        static const std::set<std::string> withValue = {
            "--model", "--serial", "--firmware", "--certificate-dir", "--listen", "--port", "--announce-to",
            "--announce-port", "--announce-interval", "--config", "--status-script", "--log",
            "--no-answer", "--ignore-key", "--delay", "--status", "--close-after", "--drop-after", "--oversize",
            "--tls", "--unsolicited", "--flood", "--drip", "--lying-length", "--pad-configuration"};
        if (!withValue.count(name)) {
            // An unknown name starting with "--" is an unknown option. Anything else, including a
            // single-dash word such as "-v", is an unexpected argument.
            error = name.rfind("--", 0) == 0 ? "unknown option '" + name + "'"
                                             : "unexpected argument '" + name + "'";
            return std::nullopt;
        }
        // A value-taking option as the last argument has nothing to take.
        if (i + 1 >= arguments.size()) {
            error = name + ": missing value";
            return std::nullopt;
        }
        // The next argument is taken as the value even when it starts with "--". "--log --junk"
        // logs to a file named --junk.
        const std::string& value = arguments[++i];
        unsigned long long number = 0;
        std::uint32_t prim = 0;

        // The value goes into the UDP announcement as a single word, so it must be non-empty and
        // hold none of the six white-space characters.
        if (name == "--model" || name == "--serial" || name == "--firmware") {
            // Announcement tokens cannot hold whitespace.
            if (value.empty() || value.find_first_of(" \t\n\v\f\r") != std::string::npos)
                return fail("needs one word");
            (name == "--model" ? options.model
                               : name == "--serial" ? options.serial : options.firmware) = value;
        } else if (name == "--certificate-dir") {
            if (value.empty())
                return fail("needs a folder");
            options.certificateFolder = value;
        } else if (name == "--listen") {
            // The address is not checked here; whatever uses it decides whether it is valid.
            options.listenAddress = value;
        } else if (name == "--port" || name == "--announce-port") {
            // 0 is allowed: for --port it asks for any free port.
            if (!parseUnsigned(value, 65535, number))
                return fail("needs a port number");
            (name == "--port" ? options.port : options.announcePort) =
                static_cast<std::uint16_t>(number);
        } else if (name == "--announce-to") {
            options.announceTo = value;
        } else if (name == "--announce-interval") {
            // The limit is one day, so the largest value, 86400000 ms, fits in a 32-bit unsigned.
            if (!parseMilliseconds(value, 86400, number))
                return fail("needs a number of seconds");
            options.announceIntervalMs = static_cast<unsigned>(number);
        } else if (name == "--config") {
            options.configFile = value;
        } else if (name == "--status-script") {
            options.statusScriptFile = value;
        } else if (name == "--log") {
            options.logFile = value;
        } else if (name == "--no-answer") {
            const auto parsed = parsePrimitive(value);
            if (!parsed)
                return fail("needs a primitive such as SGRQ");
            // A set, so naming the same primitive twice, or a request and then its answer, keeps
            // one entry.
            options.noAnswer.insert(*parsed);
        } else if (name == "--ignore-key") {
            options.ignoredKeys.insert(value);
        } else if (name == "--delay") {
            if (!parsePrimitiveNumber(value, maxUnsigned, prim, number))
                return fail("needs PRIM:MS");
            // A later --delay for the same primitive, under either its request or its answer name,
            // replaces the earlier one.
            options.delayMs[prim] = static_cast<unsigned>(number);
        } else if (name == "--status") {
            // Status 0 is refused, so every --status value lies between 1 and 65535 and fits the
            // 16-bit cast.
            if (!parsePrimitiveNumber(value, 0xFFFF, prim, number) || number == 0)
                return fail("needs PRIM:N with N from 1 to 65535");
            options.answerStatus[prim] = static_cast<std::uint16_t>(number);
        } else if (name == "--close-after" || name == "--drop-after") {
            // 0 is accepted for both options.
            if (!parseUnsigned(value, maxUnsigned, number))
                return fail("needs milliseconds");
            (name == "--close-after" ? options.closeAfterMs : options.dropAfterMs) =
                static_cast<unsigned>(number);
        } else if (name == "--oversize" || name == "--pad-configuration") {
            // Capped at the 32-bit maximum, so the cast to size_t keeps the value even where
            // size_t is 32 bits.
            if (!parseUnsigned(value, std::numeric_limits<std::uint32_t>::max(), number))
                return fail("needs a number of bytes");
            (name == "--oversize" ? options.oversizeBytes : options.padConfigurationBytes) =
                static_cast<std::size_t>(number);
        } else if (name == "--unsolicited" || name == "--drip") {
            // Only --unsolicited refuses 0; --drip 0 is accepted.
            if (!parseUnsigned(value, maxUnsigned, number) || (name == "--unsolicited" && number == 0))
                return fail(name == "--unsolicited" ? "needs a positive number of milliseconds"
                                                    : "needs milliseconds");
            (name == "--unsolicited" ? options.unsolicitedMs : options.dripMs) =
                static_cast<unsigned>(number);
        } else if (name == "--flood") {
            // Anything below kesp::connect::headerSize is refused, so every flood message can hold
            // a frame header.
            if (!parseUnsigned(value, std::numeric_limits<std::uint32_t>::max(), number)
                || number < kesp::connect::headerSize)
                return fail("needs a number of bytes, at least 10");
            options.floodBytes = static_cast<std::size_t>(number);
        } else if (name == "--lying-length") {
            // The largest length a WebSocket frame can announce: 63 bits.
            if (!parseUnsigned(value, 0x7FFFFFFFFFFFFFFFull, number) || number <= kesp::connect::headerSize)
                return fail("needs a number of bytes, at least 11");
            options.lyingLength = static_cast<std::uint64_t>(number);
        } else if (name == "--tls") {
            // Only these exact strings are accepted; "1.0", "TLS1.2" and "1.3.0" fail.
            if (value != "1.1" && value != "1.2" && value != "1.3")
                return fail("needs 1.1, 1.2 or 1.3");
            options.tlsVersion = value;
        }
    }
    // Options are checked one at a time; nothing here checks how they combine.
    return options;
}
