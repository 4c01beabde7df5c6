#pragma once

#include <cstdio>
#include <cstdlib>

// A fuzz target states properties that must hold for every input. A violated one
// aborts, which libFuzzer records as a crash with the input that caused it, and which
// fails the corpus replay in the ordinary test run.
namespace kesp::fuzz {

[[noreturn]] inline void fail(const char* property, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property violated: %s\n", file, line, property);
    std::abort();
}

} // namespace kesp::fuzz

#define KESP_FUZZ_CHECK(property) \
    ((property) ? static_cast<void>(0) : ::kesp::fuzz::fail(#property, __FILE__, __LINE__))
