#pragma once

#include <QString>

#include <chrono>
#include <optional>

// A command-line value in seconds (--timeout, --answer-timeout), read into milliseconds.
// Anything but a finite number from one millisecond to a day is refused: "nan", "inf",
// "1e300" or "-1" would otherwise turn into an undefined conversion or a wait that never
// ends.
class SecondsOption
{
public:
    static constexpr double longest = 24 * 60 * 60;

    static std::optional<std::chrono::milliseconds> parse(const QString& text);
    // "--NAME takes a number of seconds from 0.001 to 86400"
    static QString rule(const char* name);
};
