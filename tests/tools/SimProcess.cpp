/*
 * Runs the simulator binary as a child process with its stdout and stderr on pipes. The
 * constructor spawns it. readLine assembles stdout lines in outBuffer_, and standardError drains
 * stderr until it goes quiet. waitForExit reaps the child and caches its status in exitStatus_;
 * the destructor kills and reaps the child only when that is empty. runSim chains these for short
 * runs that end on their own.
 */
#include "SimProcess.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Waits up to timeout, then does one read of up to 4096 bytes. Both a timeout and end of file give
// an empty string, and only end of file or an error sets ended.
std::string readAvailable(int fd, std::chrono::milliseconds timeout, bool& ended)
{
    pollfd entry{fd, POLLIN, 0};
    ended = false;
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) <= 0)
        return {};
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // 0 means every writer of the pipe has closed it, usually because the child exited.
    if (n <= 0) {
        ended = true;
        return {};
    }
    return std::string(chunk, static_cast<std::size_t>(n));
}

} // namespace

SimProcess::SimProcess(const std::vector<std::string>& arguments)
{
    int out[2];
    int err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Inside the child, the write ends of the pipes become its stdout and stderr.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The child does not need the read ends, so they are closed there.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);

    // The macro is both the executable's path and argv[0].
    std::vector<std::string> all{KESP_DEVICE_SIM_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of all, which must outlive the posix_spawn call.
    for (auto& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int result = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (result != 0)
        throw std::runtime_error("cannot start " + all.front());
}

SimProcess::~SimProcess()
{
    // Kills only a child that waitForExit has not already reaped, then reaps it so no zombie
    // remains.
    if (!exitStatus_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    ::close(out_);
    ::close(err_);
}

std::optional<std::string> SimProcess::readLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Lines already buffered are returned before any new read.
        const auto newline = outBuffer_.find('\n');
        if (newline != std::string::npos) {
            std::string line = outBuffer_.substr(0, newline);
            outBuffer_.erase(0, newline + 1);
            return line;
        }
        // The remaining time is recomputed each pass, so the whole call stays within timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        bool ended = false;
        outBuffer_ += readAvailable(out_, left, ended);
        // At end of file, any text without a final newline stays in outBuffer_ and is never
        // returned.
        if (ended)
            return std::nullopt;
    }
}

std::optional<int> SimProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exitStatus_) {
        int status = 0;
        // WNOHANG makes this a check that does not block, repeated every 10 ms until the deadline.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // A death by signal is reported as 128 plus its number. For example, SIGKILL (9) gives
            // 137.
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Cached, so later calls return at once without calling waitpid again.
    return exitStatus_;
}

void SimProcess::signal(int number)
{
    ::kill(pid_, number);
}

std::string SimProcess::standardError()
{
    std::string text;
    for (;;) {
        bool ended = false;
        // Collection stops after 200 ms without new output or at end of file.
        const std::string chunk = readAvailable(err_, std::chrono::milliseconds(200), ended);
        if (ended || chunk.empty())
            return text;
        text += chunk;
    }
}

SimRun runSim(const std::vector<std::string>& arguments)
{
    SimProcess process(arguments);
    SimRun run;
    // Stdout is drained before waiting, so a child writing a lot never blocks on a full pipe. The
    // loop ends at end of file or after 10 s without a complete line.
    while (auto line = process.readLine(std::chrono::seconds(10)))
        run.out += *line + "\n";
    // -1 marks a child that did not exit within 10 s; the destructor then kills it.
    run.exitStatus = process.waitForExit(std::chrono::seconds(10)).value_or(-1);
    // Read after exit, when stderr holds everything the child wrote.
    run.err = process.standardError();
    return run;
}
