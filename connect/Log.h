#pragma once

#include <functional>
#include <string>

// The link library's diagnostics. It knows nothing of Qt, so it hands its lines to a
// settable sink; the controller routes them into Qt logging categories. The default
// sink writes to stderr. Nothing logged here ever contains payload bytes.
namespace kesp::connect {

enum class LogLevel { Debug, Info, Warning };

using LogSink = std::function<void(LogLevel, const std::string&)>;

// An empty sink restores the default.
void setLogSink(LogSink sink);
void log(LogLevel level, const std::string& text);

} // namespace kesp::connect
