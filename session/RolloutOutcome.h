#pragma once

#include "CertificateChange.h"
#include "DeviceIdentity.h"
#include "LinkProblem.h"

#include <model/RolloutReport.h>
#include <model/RuleBreak.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// What became of one router of a roll-out: its report row, and why it was not configured.
// Says itself in English for the report and kesp-cli (reason(), line()) and in German for
// the window (sentence()), with what the router announced made visible (OutsideText).
class RolloutOutcome
{
    Q_DECLARE_TR_FUNCTIONS(RolloutOutcome)

public:
    enum class Why {
        Done,                // configured or unchanged
        NotInTable,          // a units table is given and has no row for it
        OtherModel,          // the profile was saved from another model
        FirmwareTooNew,
        FirmwareUnofficial,
        PlanBreaksRule,      // the profile and its row break a rule on this router
        NotTaken,            // the router did not hold written keys on read-back
        Link,                // the link gave up, the router refused a request, or the connection ended
        CertificateChanged,  // another certificate than the one the record remembers
        Interrupted,         // Ctrl-C
    };

    RolloutOutcome() = default;
    // A router's result from its announcement: the row's result follows from why.
    RolloutOutcome(const DeviceIdentity& device, Why why);

    static RolloutOutcome done(const DeviceIdentity& device, bool changed);
    static RolloutOutcome notInTable(const DeviceIdentity& device);
    static RolloutOutcome otherModel(const DeviceIdentity& device, const QString& profileModel);
    static RolloutOutcome firmwareRefused(const DeviceIdentity& device, bool tooNew);
    static RolloutOutcome planBreaksRule(const DeviceIdentity& device, const RuleBreak& broken);
    static RolloutOutcome notTaken(const DeviceIdentity& device, const QStringList& keys);
    static RolloutOutcome link(const DeviceIdentity& device, const LinkProblem& problem);
    static RolloutOutcome interrupted(const DeviceIdentity& device);
    static RolloutOutcome certificateChanged(const DeviceIdentity& device, const CertificateChange& change);

    // kesp-cli's --yes would have taken the router; its reason says so.
    RolloutOutcome& withYesHint();

    Why why() const { return why_; }
    const DeviceIdentity& device() const { return device_; }
    // The report row, its reason in English, unstamped. The caller adds what was measured
    // (keys written, rssi, digest).
    RolloutReport::Row& row() { return row_; }
    const RolloutReport::Row& row() const { return row_; }

    // The reason in English, as the report and kesp-cli give it.
    QString reason() const;
    // "RO0001: configured, 3 keys, -71 dBm", "RO0009: skipped: not in the units table; not
    // configured".
    QString line() const;
    // What the window's roll-out panel says, in German.
    QString sentence() const;

private:
    DeviceIdentity device_;
    Why why_ = Why::Done;
    RolloutReport::Row row_;
    QString profileModel_;
    RuleBreak ruleBreak_;
    QStringList keys_;
    LinkProblem problem_;
    CertificateChange certificate_;
    bool yesHint_ = false;
};
