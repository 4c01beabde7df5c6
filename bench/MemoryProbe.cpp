/*
 * Measures how far this process's peak resident set grows after construction, reading VmRSS and
 * VmHWM from /proc/self/status.
 */
#include "MemoryProbe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

MemoryProbe::MemoryProbe()
{
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        // resetWorked_ holds only if both the write and the close succeed; the buffered "5"
        // reaches the kernel at fclose.
        resetWorked_ = std::fputs("5", refs) >= 0;
        resetWorked_ = std::fclose(refs) == 0 && resetWorked_;
    }
    baseline_ = resetWorked_ ? statusBytes("VmRSS") : statusBytes("VmHWM");
}

std::size_t MemoryProbe::peakGrowth() const
{
    const std::size_t peak = statusBytes("VmHWM");
    return peak > baseline_ ? peak - baseline_ : 0;
}

std::size_t MemoryProbe::statusBytes(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    std::size_t kib = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        // The ':' check keeps a longer field that starts with the same name from matching.
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            kib = std::strtoull(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    // The kernel reports kB, so "VmRSS: 2048 kB" gives 2097152.
    return kib * 1024;
}
