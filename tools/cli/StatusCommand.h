#pragma once

#include <QStringList>

// kesp-cli status: the router's live status in the window's words, once or, with
// --watch, again and again (as JSON Lines with --json, with a bell on a new best).
class StatusCommand
{
public:
    // arguments start with the command's own name; returns the exit status.
    static int run(const QStringList& arguments);
};
