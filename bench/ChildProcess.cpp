/*
 * Starts a program with posix_spawn, keeps the read end of a pipe on its standard output, and
 * hands that output out line by line under a deadline. readLine keeps partial reads in pending_
 * and closes the read end once the output ends. terminate and wait both reap the child and set
 * pid_ to -1, so the destructor signals only a child not yet reaped. ownDirectory finds the
 * build's other programs next to this one through /proc/self/exe.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so the child gets this process's environment.
extern char** environ;

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::string& errorFile)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end. Both original ends are then closed
    // in the child, so only its standard output still refers to the pipe.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // posix_spawn, unlike posix_spawnp, does no PATH search, so the first argument must be a path.
    // It returns an error number rather than setting errno.
    const int result = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that the read end reports the end of output once the child
    // exits; otherwise readLine would wait out every deadline.
    close(pipeEnds[1]);
    if (result != 0) {
        close(pipeEnds[0]);
        throw std::runtime_error("cannot start " + arguments.front());
    }
    output_ = pipeEnds[0];
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0)
        terminate();
    if (output_ >= 0)
        close(output_);
}

bool ChildProcess::readLine(std::string& line, int timeoutMs)
{
    // The deadline is fixed once, so reads that bring no line break do not extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // A line already buffered is returned even with a timeout of 0.
        const auto end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        // Once the read end is closed, the only lines left are those already in pending_.
        if (left <= 0 || output_ < 0)
            return false;
        pollfd ready{output_, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left));
        // A signal during poll retries with the time still left.
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = read(output_, buffer, sizeof buffer);
        // End of output and a read error both close the read end.
        if (n <= 0) {
            close(output_);
            output_ = -1;
            continue; // a last line without line break is dropped
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

int ChildProcess::terminate()
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, SIGTERM);
    // Up to 100 checks 100 ms apart, about 10 s, before SIGKILL. A child ended by the SIGTERM
    // itself also yields -1.
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(100 * 1000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -1;
}

int ChildProcess::wait()
{
    if (pid_ <= 0)
        return -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ChildProcess::ownDirectory()
{
    char path[4096];
    // readlink does not add a terminating null, so the string is built from n bytes. For example,
    // "/build/bench/bench-idle" gives "/build/bench".
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string self(path, static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/'));
}
