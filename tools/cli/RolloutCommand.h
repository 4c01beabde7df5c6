#pragma once

#include <QStringList>

// kesp-cli rollout PROFILE --report CSV [--units CSV] ...: configures router after router
// as each announces itself, with the profile's values and, from the units table, each
// router's own; records each in the report.
class RolloutCommand
{
public:
    static int run(const QStringList& arguments);
};
