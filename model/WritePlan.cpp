/*
 * prepare() merges the requested values with those ConfigurationRules derives, then checks the
 * merge. When checkChange reports a break it stops and leaves differences and payload empty, so
 * only a sound plan gets both. settingCount() reads the differences afterwards.
 */
#include "model/WritePlan.h"

#include "model/ConfigurationPayload.h"

WritePlan WritePlan::prepare(const ConfigurationMap& current, const ConfigurationMap& requested,
                             const QString& firmwareRevision)
{
    WritePlan plan;
    plan.pairs_ = requested;
    const ConfigurationMap derived = ConfigurationRules::derived(requested, current);
    // Inserted after the requested pairs, a derived value replaces a requested one for the same
    // key.
    for (auto it = derived.cbegin(); it != derived.cend(); ++it)
        plan.pairs_.insert(it.key(), it.value());
    // Values are secrets: a rule break names the key and the rule, never the value.
    plan.broken_ = ConfigurationRules::checkChange(plan.pairs_, current, firmwareRevision, derived);
    if (!plan.broken_.isEmpty())
        return plan;
    plan.differences_ = ConfigurationPayload::changes(current, plan.pairs_);
    plan.payload_ = ConfigurationPayload::changedPairs(current, plan.pairs_);
    return plan;
}

int WritePlan::settingCount() const
{
    int settings = 0;
    for (auto it = differences_.cbegin(); it != differences_.cend(); ++it) {
        const ConfigurationRules::Rule* rule = ConfigurationRules::rule(it.key());
        // A key that has no rule counts as a setting of its own.
        if (!rule || !rule->follows)
            ++settings;
    }
    return settings;
}
