#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// kesp-device-sim as a child process: started with arguments, its standard output
// and error captured, stopped by signal. Tests see only what a user would see.
class SimProcess
{
public:
    explicit SimProcess(const std::vector<std::string>& arguments);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The next line on stdout, or nothing when none arrived in time (or stdout ended).
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);

    // Waits for the process to end; nothing if it is still running after the timeout.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

    void signal(int number);
    std::string standardError();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string outBuffer_;
    std::optional<int> exitStatus_;
};

// Runs the simulator to its end and returns (exit status, stdout, stderr).
struct SimRun
{
    int exitStatus = -1;
    std::string out;
    std::string err;
};
SimRun runSim(const std::vector<std::string>& arguments);
