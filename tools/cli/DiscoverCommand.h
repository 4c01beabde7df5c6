#pragma once

#include <QStringList>

// kesp-cli discover: listens for announcements and prints each one heard.
class DiscoverCommand
{
public:
    // arguments start with the command's own name; returns the exit status.
    static int run(const QStringList& arguments);
};
