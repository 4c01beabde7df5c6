#pragma once

// Exit status of every kesp-cli command, so scripts can tell what went wrong.
namespace ExitStatus {
inline constexpr int success = 0;
inline constexpr int connectionFailed = 1;
inline constexpr int usage = 2;
inline constexpr int noDevice = 3;
inline constexpr int deviceRefused = 4;
} // namespace ExitStatus
