// kesp-cli history on a record of 100,000 events that record-generator fills: what a
// technician waits for, from starting the program to its last line, as the median of
// several runs. Ends with one line:
// record-history events=N history_s=… router_s=… all_s=… csv_s=…

#include <ChildProcess.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int events = 100000;
constexpr int runs = 7;

// Runs the program to its end, its output thrown away; the exit status.
int run(const std::vector<std::string>& arguments)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The median wall time of the command, in seconds; negative when it failed.
double medianSeconds(const std::vector<std::string>& arguments)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (run(arguments) != 0)
            return -1;
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main()
{
    const std::string directory = ChildProcess::ownDirectory();
    char folder[] = "/tmp/kesp-bench-record-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string record = std::string(folder) + "/record.sqlite";
    const auto generating = std::chrono::steady_clock::now();
    if (run({directory + "/record-generator", "--events", std::to_string(events), record}) != 0) {
        std::fprintf(stderr, "bench-record-history: the generator failed\n");
        return 1;
    }
    std::printf("generated %d events in %.1f s\n", events,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - generating).count());

    const std::string cli = directory + "/kesp-cli";
    const double history = medianSeconds({cli, "history", "--record", record});
    const double router = medianSeconds({cli, "history", "RO000042", "--record", record});
    const double all = medianSeconds({cli, "history", "--limit", "0", "--record", record});
    const double csv = medianSeconds({cli, "history", "--csv", "--record", record});
    std::system((std::string("rm -rf ") + folder).c_str());
    if (history < 0 || router < 0 || all < 0 || csv < 0) {
        std::fprintf(stderr, "bench-record-history: kesp-cli history failed\n");
        return 1;
    }
    std::printf("record-history events=%d history_s=%.3f router_s=%.3f all_s=%.3f csv_s=%.3f\n", events, history,
                router, all, csv);
    return 0;
}
