/*
 * Keeps the command's name in a file-local string so that every problem line carries it. It writes
 * each line to stderr and flushes at once. Yes/no questions are asked on the terminal unless --yes
 * already settles them.
 */
#include "Say.h"

#include <cstdio>
#include <unistd.h>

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

Say::Answer Say::confirm(const QString& question, bool yesGiven, const QString& withoutQuestion)
{
    if (yesGiven)
        return Answer::Yes;
    if (!::isatty(STDIN_FILENO)) {
        problem(QStringLiteral("add --yes to ") + withoutQuestion);
        return Answer::CannotAsk;
    }
    std::fprintf(stderr, "%s [y/N] ", qPrintable(question));
    std::fflush(stderr);
    char answer[16] = {};
    // End of input, such as Ctrl-D or a closed stdin, counts as No.
    if (!std::fgets(answer, sizeof answer, stdin))
        return Answer::No;
    // Only the first character is looked at: "yes", "ja" and "y" are all Yes, and a bare Enter is
    // No.
    const bool yes = answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'j' || answer[0] == 'J';
    return yes ? Answer::Yes : Answer::No;
}
