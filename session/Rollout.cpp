/*
 * Holds one roll-out's judgement of routers and its running tally. take() decides whether a heard
 * router is taken, and valuesFor() and prepare() turn the profile plus the router's units-table
 * row into a write plan against what it holds now. record() stamps each row, counts it by result
 * and appends it to the report. Two sets are kept by serial: routers settled in this roll-out, and
 * routers already told of a refusal.
 */
#include "Rollout.h"

#include <model/ConfigurationPayload.h>

#include <QDateTime>

using Result = RolloutReport::Result;

Rollout::Rollout(ConfigurationFile::Contents profile, std::optional<UnitsTable> units, RolloutReport report,
                 bool again)
    : profile_(std::move(profile))
    , units_(std::move(units))
    , report_(std::move(report))
    , again_(again)
{
}

Rollout::Take Rollout::take(const DeviceIdentity& device, bool& firstTime)
{
    const QString& serial = device.serialNumber;
    Take verdict = Take::Yes;
    // The order matters: a router settled in this roll-out is TakenAlready even with again_, and
    // the earlier-report check is skipped entirely when again_ is set.
    if (settled_.contains(serial))
        verdict = Take::TakenAlready;
    else if (!again_ && report_.isDone(serial))
        verdict = Take::DoneEarlier;
    else if (units_ && !units_->holds(serial))
        verdict = Take::NotInTable;
    // told_ is keyed by serial, not by verdict: a router first told as DoneEarlier gets firstTime
    // false on any later verdict, so each serial is told at most once.
    firstTime = verdict != Take::Yes && verdict != Take::TakenAlready && !told_.contains(serial);
    if (firstTime)
        told_.insert(serial);
    return verdict;
}

bool Rollout::fits(const DeviceIdentity& device) const
{
    // An empty model on either side counts as a fit, so a profile saved without a model fits every
    // router.
    return profile_.model.isEmpty() || device.model.isEmpty() || profile_.model == device.model;
}

ConfigurationMap Rollout::valuesFor(const QString& serialNumber) const
{
    return units_ ? units_->valuesFor(profile_.configuration, serialNumber) : profile_.configuration;
}

WritePlan Rollout::prepare(const ConfigurationMap& current, const DeviceIdentity& device) const
{
    return WritePlan::prepare(current, ConfigurationPayload::changes(current, valuesFor(device.serialNumber)),
                              device.firmwareRevision);
}

bool Rollout::record(RolloutReport::Row row, bool settled, RolloutReport::Refusal& refusal)
{
    row.time = QDateTime::currentDateTimeUtc();
    // A result not yet in the map starts at zero here; counts and settled_ change even when the
    // report refuses the row.
    ++counts_[row.result];
    if (settled)
        settled_.insert(row.serialNumber);
    return report_.append(row, refusal);
}

int Rollout::count(Result result) const
{
    const auto it = counts_.find(result);
    return it == counts_.end() ? 0 : it->second;
}

int Rollout::taken() const
{
    // Skipped is left out, so routers not in the units table do not count as taken.
    return count(Result::Configured) + count(Result::Unchanged) + count(Result::Failed) + count(Result::Refused);
}

QString Rollout::summary() const
{
    QStringList parts;
    for (const Result result : {Result::Configured, Result::Unchanged, Result::Failed, Result::Refused, Result::Skipped}) {
        if (count(result) > 0)
            parts << QStringLiteral("%1 %2").arg(count(result)).arg(RolloutReport::resultName(result));
    }
    return parts.join(QStringLiteral(", "));
}
