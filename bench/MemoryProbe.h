#pragma once

#include <cstddef>

// Peak memory growth of this process from a starting point on. The kernel's
// high-water mark of the resident set is reset at the start (writing 5 to
// /proc/self/clear_refs), so a peak reached earlier, during set-up, cannot hide the
// growth that follows; without that reset the old mark is the baseline, which can
// only undercount, and resetWorked() says so.
class MemoryProbe
{
public:
    // Resets the mark and takes the resident set size as baseline.
    MemoryProbe();

    // Bytes of the highest resident set since construction above the baseline.
    std::size_t peakGrowth() const;
    bool resetWorked() const { return resetWorked_; }

    // The kernel's VmRSS or VmHWM of this process in bytes; 0 when unreadable.
    static std::size_t statusBytes(const char* field);

private:
    std::size_t baseline_ = 0;
    bool resetWorked_ = false;
};
