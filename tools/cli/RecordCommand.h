#pragma once

#include <QStringList>

// kesp-cli record summary [--json] [--since TIME]: the roll-outs' progress as the office
// sees it, counted by result, bench and model, with each bench's last router.
// kesp-cli record send: sends the results that wait on this bench for a team's record.
class RecordCommand
{
public:
    // arguments start with the command's own name; returns the exit status.
    static int run(const QStringList& arguments);
};
