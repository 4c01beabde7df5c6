/*
 * Routes diagnostics to a replaceable sink kept in one static, or to stderr with a "kesp.connect"
 * prefix and the level's name while no sink is set.
 */
#include "Log.h"

#include <iostream>

namespace kesp::connect {

namespace {

LogSink& sink()
{
    // Built on first use, so setting a sink never meets an uninitialised one.
    static LogSink current;
    return current;
}

const char* levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    }
    return "?";
}

} // namespace

void setLogSink(LogSink newSink)
{
    sink() = std::move(newSink);
}

void log(LogLevel level, const std::string& text)
{
    if (sink()) {
        sink()(level, text);
        return;
    }
    std::cerr << "kesp.connect " << levelName(level) << ": " << text << '\n';
}

} // namespace kesp::connect
