// Peak memory of kesp-cli get and get --json for a configuration answer near the
// 32,000,000-byte limit, against the simulated router padding its answer with keys
// nobody knows. The figure is the program's own peak resident set (getrusage of the
// child), less that of the same command for an ordinary answer, as a multiple of the
// answer's size.

#include <ChildProcess.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <iostream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// The largest message a client takes.
constexpr std::size_t answerBytes = 32000000;

struct Run
{
    int status = -1;
    double peakMb = 0;
};

// Runs the program to its end with its output thrown away.
Run run(const std::vector<std::string>& arguments)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Run result;
    if (spawned != 0)
        return result;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakMb = usage.ru_maxrss / 1024.0; // KiB on Linux
    return result;
}

// The simulator serving an answer of the given size (0: its ordinary one) on a free port.
struct Router
{
    explicit Router(std::size_t padding)
    {
        std::vector<std::string> arguments{ChildProcess::ownDirectory() + "/kesp-device-sim", "--listen", "::1",
                                           "--port", "0", "--announce-interval", "0"};
        if (padding)
            arguments.insert(arguments.end(), {"--pad-configuration", std::to_string(padding)});
        process = std::make_unique<ChildProcess>(arguments);
        std::string line;
        if (!process->readLine(line, 10000) || line.rfind("ready port=", 0) != 0)
            throw std::runtime_error("the simulated router did not start");
        uri = "wss://[::1]:" + line.substr(11);
    }
    std::unique_ptr<ChildProcess> process;
    std::string uri;
};

Run get(const Router& router, bool json)
{
    std::vector<std::string> arguments{ChildProcess::ownDirectory() + "/kesp-cli", "get", "--device", router.uri};
    if (json)
        arguments.push_back("--json");
    return run(arguments);
}

} // namespace

int main()
{
    try {
        const Router ordinary(0);
        const Router largest(answerBytes);
        const double answerMb = answerBytes / (1024.0 * 1024.0);
        double multiples[2] = {};
        for (const bool json : {false, true}) {
            const Run base = get(ordinary, json);
            const Run big = get(largest, json);
            if (base.status != 0 || big.status != 0) {
                std::cerr << "kesp-cli get" << (json ? " --json" : "") << " failed: " << base.status << ", "
                          << big.status << "\n";
                return 1;
            }
            multiples[json] = (big.peakMb - base.peakMb) / answerMb;
            std::printf("get%s: peak %.1f MB for a %.1f MB answer, %.1f MB for the ordinary one: %.2fx the answer\n",
                        json ? " --json" : "", big.peakMb, answerMb, base.peakMb, multiples[json]);
        }
        std::printf("cli-memory get_x=%.2f get_json_x=%.2f\n", multiples[0], multiples[1]);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
