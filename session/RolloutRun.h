#pragma once

#include "Rollout.h"
#include "RolloutOutcome.h"
#include "RouterWorkflow.h"

#include <QObject>

#include <chrono>
#include <optional>

// A roll-out under way on a workflow, as the window and kesp-cli rollout both run it:
// each router the workflow connects is read, given the roll-out's plan, written and read
// back (at once, or by the owner's Apply), its status read for the signal, recorded and
// left; then the workflow listens for the next. A router whose connection drops mid-way
// is recorded as failed and taken again when it announces itself again.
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
};
