#include "Say.h"

#include <cstdio>

namespace {

QString command;

} // namespace

void Say::setCommand(const QString& name)
{
    command = name;
}

void Say::problem(const QString& text)
{
    line(QStringLiteral("kesp-cli ") + command + QStringLiteral(": ") + text);
}

void Say::line(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}
