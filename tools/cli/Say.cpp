#include "Say.h"

#include <cstdio>

namespace {

QString commandName;

} // namespace

void Say::setCommand(const QString& name)
{
    commandName = name;
}

const QString& Say::command()
{
    return commandName;
}

void Say::problem(const QString& text)
{
    line(QStringLiteral("kesp-cli ") + commandName + QStringLiteral(": ") + text);
}

void Say::line(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}
