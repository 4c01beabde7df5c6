#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A program started by a benchmark, with its standard output on a pipe so the
// benchmark can wait for a line ("ready port=N", a result) with a deadline. Its
// standard error goes where ours goes, or to a file of its own.
class ChildProcess
{
public:
    // Throws std::runtime_error when the program cannot be started. errorFile, when
    // given, is made anew for its standard error (a chatty program's, kept for when it fails).
    explicit ChildProcess(const std::vector<std::string>& arguments, const std::string& errorFile = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line without its line break; false at the end of the output or after
    // timeoutMs without a complete line.
    bool readLine(std::string& line, int timeoutMs);
    // SIGTERM, then waits; the exit status, or -1 when it did not end by itself.
    int terminate();
    // Waits for the end; the exit status, or -1 when it ended by a signal.
    int wait();

    pid_t pid() const { return pid_; }

    // The directory this program runs from, where the other programs of the build are.
    static std::string ownDirectory();

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
};
