#pragma once

#include "RecordClaim.h"
#include "Rollout.h"
#include "RolloutOutcome.h"
#include "RouterRecord.h"
#include "RouterWorkflow.h"

#include <QObject>
#include <QSet>

#include <chrono>
#include <optional>

// A roll-out under way on a workflow, as the window and kesp-cli rollout both run it:
// each router the workflow connects is read, given the roll-out's plan, written and read
// back (at once, or by the owner's Apply), its status read for the signal, recorded and
// left; then the workflow listens for the next. A router whose connection drops mid-way
// is recorded as failed and taken again when it announces itself again.
//
// With the workflow's recorder each router is one event of the record. Before a router
// is taken its serial is claimed there, so that benches sharing a record configure each
// router once: one another bench works on, or one done in the record, is passed over;
// while no claim can be made no router is taken.
class RolloutRun : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // Writes each router's plan without waiting for the owner's Apply.
        bool applyAtOnce = true;
        // Takes a router of another model than the profile's (kesp-cli --yes).
        bool takeOtherModels = false;
        // The report's reasons name what --yes would have taken (kesp-cli).
        bool yesHint = false;
        // Given to the router between its LCFG and the close (the window's page change).
        std::chrono::milliseconds leavePause{0};
        // A claim another bench left this long ago is taken over (a bench that vanished).
        std::chrono::milliseconds claimTimeout = RouterRecord::defaultClaimTimeout;
        // Takes routers the record holds as done (never one another bench holds now).
        bool again = false;
    };

    RolloutRun(RouterWorkflow& workflow, Rollout& rollout, const Options& options, QObject* parent = nullptr);
    ~RolloutRun() override;

    // Takes the router at hand, connected and read already (a roll-out started from the
    // editor), when it is one to take.
    void takeCurrent();
    // A router is under way (connected or connecting and not yet recorded).
    bool busy() const { return step_ != Step::Waiting; }
    // Whether any router announced itself.
    bool heardAny() const { return heardAny_; }
    // Ends the router under way at once (recorded as interrupted) and takes no more.
    void interrupt();
    // Takes no further router; the one under way is finished.
    void stopTaking() { taking_ = false; }
    bool taking() const { return taking_; }

signals:
    // A router the roll-out does not take, told once: done in an earlier run of this report.
    void passedOver(const DeviceIdentity& device);
    // A router another bench works on or has done, told once; it gets no row here.
    void claimedElsewhere(const RecordClaim& claim);
    // No claim can be made (the record does not answer): no router is taken until one
    // can. Told once each way.
    void claimsStopped(const RecordProblem& problem);
    void claimsResumed();
    // The router's values are prepared; without applyAtOnce the owner shows them and its
    // Apply writes them.
    void prepared(const WritePlan& plan);
    // A router is done and recorded.
    void finished(const RolloutOutcome& outcome);
    // The report cannot be written: the roll-out ends.
    void reportFailed(const RolloutReport::Refusal& refusal);

private:
    enum class Step { Waiting, Connecting, Reading, Applying, ReadingStatus };

    bool wanted(const DeviceIdentity& device);
    bool claim(const DeviceIdentity& device);
    void record(const RolloutOutcome& outcome);
    void onStateChanged(RouterWorkflow::State state);
    void onConfigurationRead(const ConfigurationMap& configuration, const QString& payload);
    void onApplied(const ApplyResult& result);
    void onStatusRead(const ConfigurationMap& status);
    void onProblem(const LinkProblem& problem);
    void begin();
    void finish(RolloutOutcome outcome, bool settled);

    RouterWorkflow& workflow_;
    Rollout& rollout_;
    Options options_;
    Step step_ = Step::Waiting;
    bool taking_ = true;
    bool heardAny_ = false;
    // The router under way: what it announced, its plan, what it holds, why it failed.
    DeviceIdentity device_;
    std::optional<WritePlan> plan_;
    QStringList keysWritten_;
    QString digest_;
    LinkProblem problem_;
    std::optional<ConfigurationMap> before_;
    std::optional<ConfigurationMap> after_;
    // The routers this bench holds a claim on; those told as claimed elsewhere; whether
    // claims fail now.
    QSet<QString> claimed_;
    QSet<QString> toldClaimed_;
    bool claimsStopped_ = false;
};
