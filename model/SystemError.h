#pragma once

#include <QString>

#include <cerrno>
#include <cstring>

// The C library's words for why the last system call failed (errno), as a file
// refusal quotes them.
inline QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}
