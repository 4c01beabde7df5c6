#pragma once

#include "labels/LabelRefusal.h"
#include "labels/RouterLabel.h"

#include <model/ConfigurationMap.h>
#include <model/RolloutReport.h>
#include <model/UnitsTable.h>

#include <QStringList>
#include <QVector>

#include <optional>

// The labels for the routers of a roll-out, each with the values the roll-out gives it
// (the profile's with its row's over them), for kesp-cli labels and for the window when
// a roll-out ends.
//
// Which routers: with a report, those whose latest row says configured or unchanged, in
// the order of those rows; without one, every row of the units table in its order. The
// serial numbers asked for, when any, pick among those. A router asked for that the
// table does not hold, or the report does not name done, refuses the whole set, as does
// a router whose label would show a value the roll-out leaves to the router.
class RolloutLabels
{
public:
    static std::optional<QVector<RouterLabel>> choose(const ConfigurationMap& profile, const UnitsTable& units,
                                                      const RolloutReport* report, const QStringList& serialNumbers,
                                                      LabelRefusal& refusal);
};
