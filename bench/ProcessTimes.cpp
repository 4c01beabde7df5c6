/*
 * Sums user and system CPU seconds, for this process through getrusage and for another through its
 * /proc stat line.
 */
#include "ProcessTimes.h"

#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

double ProcessTimes::self()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ProcessTimes::of(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text))
        return -1;
    // The command name may hold spaces; the fields after it are counted from its ')'.
    const auto end = text.rfind(')');
    if (end == std::string::npos)
        return -1;
    // Skipping ") " leaves the stream at field 3, the state, which the loop counts from.
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // Fields 14 and 15 are user and system time in clock ticks.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        else if (i == 15)
            system = std::stoull(field);
    }
    // Ticks divided by ticks a second: 250 ticks at 100 a second give 2.5 s.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
