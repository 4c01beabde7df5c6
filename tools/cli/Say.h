#pragma once

#include <QString>

#include <cstdio>

// One line on stderr, where kesp-cli tells what happens and what went wrong; stdout
// keeps to the results.
inline void say(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}
