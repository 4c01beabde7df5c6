#pragma once

#include "DeviceIdentity.h"

#include <model/ConfigurationFile.h>
#include <model/ConfigurationMap.h>
#include <model/RolloutReport.h>
#include <model/UnitsTable.h>
#include <model/WritePlan.h>

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// A roll-out as the window and kesp-cli both run it: what every router gets (the
// profile), what some get of their own (the units table), which routers are taken, what
// each is written, and the report of what went where.
//
// Each router: judged (take()), its configuration read, prepared (prepare()), written
// and read back, its status read, recorded (record()), left; RolloutRun takes it through
// these steps on a RouterWorkflow.
class Rollout
{
public:
    Rollout(ConfigurationFile::Contents profile, std::optional<UnitsTable> units, RolloutReport report, bool again);

    enum class Take {
        Yes,
        DoneEarlier,   // the report names it configured or unchanged (--again takes it)
        NotInTable,    // a units table is given and has no row for it
        TakenAlready,  // answered for in this roll-out
    };
    // Whether to take the router heard. firstTime: this verdict is new for the router,
    // to be told (once).
    Take take(const DeviceIdentity& device, bool& firstTime);

    const ConfigurationFile::Contents& profile() const { return profile_; }
    // Whether the profile was saved from this router's model (or from none named).
    bool fits(const DeviceIdentity& device) const;

    // The profile's values with the router's own row over them.
    ConfigurationMap valuesFor(const QString& serialNumber) const;
    // The write for a router holding current: only what differs and what follows from
    // it, judged against its configuration and firmware.
    WritePlan prepare(const ConfigurationMap& current, const DeviceIdentity& device) const;
    // Adds the row (stamped now) to the report and the counts. settled: the router was
    // answered for, it is not taken again in this roll-out (one that dropped mid-way is
    // not settled and is taken again when it announces itself again).
    bool record(RolloutReport::Row row, bool settled, RolloutReport::Refusal& refusal);
    int count(RolloutReport::Result result) const;
    // The routers taken so far (skipped ones are not taken).
    int taken() const;
    // "2 configured, 1 failed", in English; empty before the first row.
    QString summary() const;

private:
    ConfigurationFile::Contents profile_;
    std::optional<UnitsTable> units_;
    RolloutReport report_;
    bool again_ = false;
    QSet<QString> settled_;
    QSet<QString> told_;
    std::map<RolloutReport::Result, int> counts_;
};
