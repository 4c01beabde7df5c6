#pragma once

#include "model/ConfigurationMap.h"
#include "model/ConfigurationRules.h"

#include <QString>

// A write prepared for a router: from its configuration, the values asked for and its
// firmware revision, either the pairs to send (those that differ, with the keys that
// follow them) or the first rule the plan breaks. The window's Apply and its loaded
// files, kesp-cli set and apply all write through it.
class WritePlan
{
public:
    static WritePlan prepare(const ConfigurationMap& current, const ConfigurationMap& requested,
                             const QString& firmwareRevision);

    bool isSound() const { return broken_.isEmpty(); }
    const RuleBreak& ruleBreak() const { return broken_; }
    // What the router holds once the write is through: the values asked for and the
    // keys that follow them.
    const ConfigurationMap& pairs() const { return pairs_; }
    // Of those, what differs from the router's values: what is written.
    const ConfigurationMap& differences() const { return differences_; }
    bool isEmpty() const { return differences_.isEmpty(); }
    // How many of the differences are settings of their own, not keys that follow one:
    // what a user counts as changed values.
    int settingCount() const;
    // The write's payload (ConfigurationPayload::changedPairs).
    QString payload() const { return payload_; }

private:
    RuleBreak broken_;
    ConfigurationMap pairs_;
    ConfigurationMap differences_;
    QString payload_;
};
