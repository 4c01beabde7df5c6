#pragma once

#include <QStringList>

// kesp-cli history [SERIAL] [--json] [--limit N] [--since TIME]; history SERIAL --show ID;
// history SERIAL --diff ID [ID2]; history --csv [--since TIME]: what the record holds.
class HistoryCommand
{
public:
    // arguments start with the command's own name; returns the exit status.
    static int run(const QStringList& arguments);
};
