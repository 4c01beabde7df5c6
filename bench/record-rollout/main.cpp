// What the record costs a roll-out: kesp-cli rollout configures 200 simulated routers
// with --no-record and with a SQLite record, in turns, and the time per router is taken
// from the roll-out's own lines, from its first router's line to its last. The routers
// come as at a bench: a few at a time announce themselves, each from an address of its
// own on the device port, and the next is started as one is done, so the roll-out never
// waits long for a router. Ends with one line:
// record-rollout routers=200 without_ms=… with_ms=… added_ms=…
//
// It runs in a network namespace of its own (root, or a user namespace), where the
// routers' addresses are added to the loopback interface.
#include <ChildProcess.h>
#include <OwnNetworkNamespace.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int routers = 200;
// Routers announcing at once, not yet taken: the roll-out has one at hand as soon as it is
// done with the last.
constexpr int ready = 4;
// A router done this many routers ago is switched off: by then it has left.
constexpr int keptAfterDone = 4;
constexpr int turns = 3;

std::string serialOf(int index)
{
    char serial[16];
    std::snprintf(serial, sizeof serial, "RO%06d", index + 1);
    return serial;
}

// A simulated router, its output thrown away; it ends with this program.
pid_t startRouter(const std::string& directory, const std::string& certificates, int index)
{
    char address[32];
    std::snprintf(address, sizeof address, "fd00::%x", index + 1);
    const std::vector<std::string> arguments{directory + "/kesp-device-sim", "--exit-with-parent", "--listen", address,
                                             "--port", "5554", "--announce-to", "::1", "--announce-port", "5554",
                                             "--announce-interval", "0.02", "--serial", serialOf(index),
                                             "--certificate-dir", certificates};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

void stopRouter(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// One roll-out of every router; the milliseconds per router from its first line to its
// last, negative when a router was not configured or the roll-out did not end.
double rollout(const std::string& directory, const std::string& folder, int turn, bool recorded)
{
    const std::string name = folder + "/" + (recorded ? "with-" : "without-") + std::to_string(turn);
    std::vector<std::string> arguments{directory + "/kesp-cli", "rollout", folder + "/profile.json", "--report",
                                       name + ".csv", "--count", std::to_string(routers)};
    if (recorded)
        arguments.insert(arguments.end(), {"--record", name + ".sqlite"});
    else
        arguments.push_back("--no-record");
    ChildProcess cli(arguments, name + ".log");

    std::map<std::string, pid_t> running;
    std::deque<std::string> done;
    int started = 0;
    const auto start = [&] {
        running[serialOf(started)] = startRouter(directory, folder + "/certificates", started);
        ++started;
    };
    while (started < ready)
        start();
    Clock::time_point first;
    Clock::time_point last;
    std::string line;
    bool fine = true;
    while (int(done.size()) < routers && cli.readLine(line, 30000)) {
        if (line.rfind("RO", 0) != 0)
            continue;
        last = Clock::now();
        if (done.empty())
            first = last;
        if (line.find(": configured, ") == std::string::npos) {
            std::fprintf(stderr, "bench-record-rollout: %s (%s.log)\n", line.c_str(), name.c_str());
            fine = false;
        }
        done.push_back(line.substr(0, line.find(':')));
        if (started < routers)
            start();
        // The roll-out takes the ready routers in any order; only those done go.
        if (int(done.size()) > keptAfterDone) {
            const auto router = running.find(done[done.size() - 1 - keptAfterDone]);
            if (router != running.end()) {
                stopRouter(router->second);
                running.erase(router);
            }
        }
    }
    const int status = int(done.size()) == routers ? cli.wait() : -1;
    for (const auto& router : running)
        stopRouter(router.second);
    if (!fine || status != 0) {
        std::fprintf(stderr, "bench-record-rollout: %d of %d routers, exit status %d (%s.log)\n", int(done.size()),
                     routers, status, name.c_str());
        return -1;
    }
    // Each router one event of the record.
    if (recorded) {
        ChildProcess history({directory + "/kesp-cli", "history", "--limit", "0", "--record", name + ".sqlite"});
        int events = 0;
        while (history.readLine(line, 30000))
            events += line.find(" rollout  configured") != std::string::npos;
        if (history.wait() != 0 || events != routers) {
            std::fprintf(stderr, "bench-record-rollout: the record holds %d of %d routers\n", events, routers);
            return -1;
        }
    }
    return std::chrono::duration<double, std::milli>(last - first).count() / (routers - 1);
}

bool addAddresses()
{
    FILE* ip = popen("ip -batch -", "w");
    if (!ip)
        return false;
    for (int i = 1; i <= routers; ++i)
        std::fprintf(ip, "addr add fd00::%x/128 dev lo\n", i);
    return pclose(ip) == 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    // First, while this is the only thread.
    const QString namespaceProblem = enterOwnNetworkNamespace();
    if (!namespaceProblem.isEmpty()) {
        std::fprintf(stderr, "bench-record-rollout: needs a network namespace of its own: %s\n",
                     qPrintable(namespaceProblem));
        return 1;
    }
    if (!addAddresses()) {
        std::fprintf(stderr, "bench-record-rollout: the routers' addresses could not be added\n");
        return 1;
    }
    char folder[] = "/tmp/kesp-bench-rollout-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    // kesp-cli's own files and the routers' certificates stay in the benchmark's folder.
    setenv("XDG_DATA_HOME", folder, 1);
    setenv("XDG_CONFIG_HOME", folder, 1);
    unsetenv("QT_LOGGING_RULES");
    FILE* profile = std::fopen((std::string(folder) + "/profile.json").c_str(), "w");
    if (!profile)
        return 1;
    std::fputs(R"({"format": "kesp-rovured-configuration", "formatVersion": 1,)"
               R"( "configuration": {"dhcp.lan.limit": "100"}})",
               profile);
    std::fclose(profile);

    const std::string directory = ChildProcess::ownDirectory();
    std::vector<double> without;
    std::vector<double> with;
    // In turns, so that what changes on the machine meanwhile falls on both alike.
    for (int turn = 1; turn <= turns; ++turn) {
        for (const bool recorded : {false, true}) {
            const double ms = rollout(directory, folder, turn, recorded);
            if (ms < 0)
                return 1;
            std::printf("turn %d %s the record: %.1f ms per router\n", turn, recorded ? "with" : "without", ms);
            std::fflush(stdout);
            (recorded ? with : without).push_back(ms);
        }
    }
    const double withoutMs = median(without);
    const double withMs = median(with);
    std::printf("record-rollout routers=%d without_ms=%.1f with_ms=%.1f added_ms=%.1f\n", routers, withoutMs, withMs,
                withMs - withoutMs);
    std::filesystem::remove_all(folder);
    return 0;
}
