/*
 * Drives a workflow through one router after another as a small step machine held in step_ and fed
 * by the workflow's signals. A router becomes wanted, is read, gets its plan written, has its
 * status read, and its outcome goes through finish(). finish() records the event, appends the
 * report row and makes the workflow leave. step_ is Waiting between routers, and each handler
 * ignores signals outside its own step, so a late signal for a finished router changes nothing.
 * Claims made on the recorder stay in claimed_ until the router's event is recorded or the run is
 * destroyed.
 */
#include "RolloutRun.h"

#include "Recorder.h"
#include "SessionLog.h"

#include <model/StatusTexts.h>

using State = RouterWorkflow::State;

RolloutRun::RolloutRun(RouterWorkflow& workflow, Rollout& rollout, const Options& options, QObject* parent)
    : QObject(parent)
    , workflow_(workflow)
    , rollout_(rollout)
    , options_(options)
{
    // Installs wanted() as the workflow's test for a heard router; the destructor clears it and
    // turns the workflow's own event recording back on.
    workflow_.setWanted([this](const DeviceIdentity& device) { return wanted(device); });
    // Each router is one event of the record, written here.
    workflow_.setRecordingOwnEvents(false);
    connect(&workflow_, &RouterWorkflow::stateChanged, this, &RolloutRun::onStateChanged);
    connect(&workflow_, &RouterWorkflow::configurationRead, this, &RolloutRun::onConfigurationRead);
    connect(&workflow_, &RouterWorkflow::applied, this, &RolloutRun::onApplied);
    connect(&workflow_, &RouterWorkflow::statusRead, this, &RolloutRun::onStatusRead);
    connect(&workflow_, &RouterWorkflow::problem, this, &RolloutRun::onProblem);
    // Another certificate than the remembered one: the router is refused, the roll-out
    // goes on with the next.
    connect(&workflow_, &RouterWorkflow::certificateChanged, this, [this](const CertificateChange& change) {
        // A certificate change counts only while a router is connecting; at other steps it is
        // ignored here.
        if (step_ == Step::Connecting)
            finish(RolloutOutcome::certificateChanged(device_, change), true);
    });
    connect(&workflow_, &RouterWorkflow::refused, this,
            [this](const DeviceIdentity& device, FirmwareAdmission::Verdict verdict) {
                // The --yes hint is added only for unofficial firmware; firmware that is too new
                // is refused with no hint.
                RolloutOutcome outcome =
                    RolloutOutcome::firmwareRefused(device, verdict == FirmwareAdmission::Verdict::TooNew);
                if (options_.yesHint && verdict != FirmwareAdmission::Verdict::TooNew)
                    outcome.withYesHint();
                finish(std::move(outcome), true);
            });
}

RolloutRun::~RolloutRun()
{
    workflow_.setWanted({});
    workflow_.setRecordingOwnEvents(true);
    // A router under way when the roll-out ends is not held from other benches.
    if (Recorder* recorder = workflow_.recorder()) {
        // Releases every claim whose router's event was not yet recorded.
        for (const QString& serial : std::as_const(claimed_))
            recorder->release(serial);
    }
}

bool RolloutRun::wanted(const DeviceIdentity& device)
{
    // Set even while not taking, so heardAny() tells whether any router announced itself at all.
    heardAny_ = true;
    if (!taking_)
        return false;
    bool firstTime = false;
    // Only Yes can take a router. NotInTable writes a skipped row the first time, DoneEarlier only
    // signals, and TakenAlready stays silent.
    switch (rollout_.take(device, firstTime)) {
    case Rollout::Take::Yes:
        return claim(device);
    case Rollout::Take::DoneEarlier:
        if (firstTime)
            emit passedOver(device);
        break;
    case Rollout::Take::NotInTable:
        if (firstTime)
            finish(RolloutOutcome::notInTable(device), false);
        break;
    case Rollout::Take::TakenAlready:
        break;
    }
    return false;
}

bool RolloutRun::claim(const DeviceIdentity& device)
{
    Recorder* recorder = workflow_.recorder();
    // Without a recorder the router is taken with no claim; a serial this run already claims is
    // not claimed twice.
    if (!recorder || claimed_.contains(device.serialNumber))
        return true;
    const RecordClaim claim = recorder->claim(device.serialNumber, options_.claimTimeout, options_.again);
    switch (claim.verdict) {
    case RecordClaim::Verdict::Taken:
        claimed_.insert(device.serialNumber);
        // claimsResumed is emitted only when claims had been stopped, matching the one
        // claimsStopped.
        if (std::exchange(claimsStopped_, false))
            emit claimsResumed();
        return true;
    case RecordClaim::Verdict::HeldElsewhere:
    case RecordClaim::Verdict::Done:
        // Each serial is told once; no report row is written for it.
        if (!toldClaimed_.contains(device.serialNumber)) {
            toldClaimed_.insert(device.serialNumber);
            qCInfo(lcSession).noquote() << claim.text();
            emit claimedElsewhere(claim);
        }
        return false;
    case RecordClaim::Verdict::NotRecorded:
        // Emitted only on the change from working claims to failing ones.
        if (!std::exchange(claimsStopped_, true)) {
            qCWarning(lcSession).noquote() << "no claim can be made:" << recorder->problem().text();
            emit claimsStopped(recorder->problem());
        }
        return false;
    }
    return false;
}

void RolloutRun::takeCurrent()
{
    // The router is already connected and read, so the run starts at Reading and asks the workflow
    // for the configuration again.
    if (workflow_.state() != State::Ready || !wanted(workflow_.device()))
        return;
    begin();
    step_ = Step::Reading;
    workflow_.readConfiguration();
}

void RolloutRun::begin()
{
    // Resets all per-router state so that nothing from the previous router reaches this one's row
    // or event.
    device_ = workflow_.device();
    plan_.reset();
    keysWritten_.clear();
    digest_.clear();
    problem_ = {};
    before_.reset();
    after_.reset();
}

void RolloutRun::onStateChanged(State state)
{
    switch (state) {
    case State::Connecting:
        // A connection starts a router only while taking and between routers; device_ is taken
        // from the workflow at this point.
        if (taking_ && step_ == Step::Waiting) {
            begin();
            step_ = Step::Connecting;
        }
        break;
    case State::Reading:
        if (step_ == Step::Connecting)
            step_ = Step::Reading;
        break;
    case State::Idle:
    case State::Listening:
        // Dropped mid-way: recorded as failed, and taken again when it announces itself again.
        if (busy())
            finish(RolloutOutcome::link(device_, problem_), false);
        // From Idle the workflow is told to listen again; from Listening it already does.
        if (taking_ && state == State::Idle)
            workflow_.listen();
        break;
    case State::Ready:
    case State::Writing:
    case State::Uploading:
    case State::Leaving:
        break;
    }
}

void RolloutRun::onConfigurationRead(const ConfigurationMap& configuration, const QString& payload)
{
    if (step_ == Step::Applying) {
        // While applying, this read is the read-back: only the digest is kept, and onApplied
        // carries the rest.
        digest_ = RolloutReport::digest(payload);   // the read-back; applied follows
        return;
    }
    if (step_ != Step::Reading)
        return;
    digest_ = RolloutReport::digest(payload);
    before_ = configuration;
    after_ = configuration;
    // The model is checked before any plan is made; takeOtherModels skips the check.
    if (!rollout_.fits(device_) && !options_.takeOtherModels) {
        RolloutOutcome outcome = RolloutOutcome::otherModel(device_, rollout_.profile().model);
        if (options_.yesHint)
            outcome.withYesHint();
        finish(std::move(outcome), true);
        return;
    }
    const WritePlan plan = rollout_.prepare(configuration, device_);
    if (!plan.isSound()) {
        finish(RolloutOutcome::planBreaksRule(device_, plan.ruleBreak()), true);
        return;
    }
    plan_ = plan;
    // An empty plan writes nothing and goes straight to the status read, so the router ends as
    // Unchanged.
    if (plan.isEmpty()) {
        step_ = Step::ReadingStatus;
        workflow_.readStatus();
        return;
    }
    step_ = Step::Applying;
    emit prepared(plan);
    // Without applyAtOnce the run stays in Applying until the owner's apply brings onApplied.
    if (options_.applyAtOnce)
        workflow_.apply(plan);
}

void RolloutRun::onApplied(const ApplyResult& result)
{
    if (step_ != Step::Applying)
        return;
    // Without applyAtOnce the owner's Apply wrote what its form shows.
    plan_ = result.plan;
    keysWritten_ = result.plan.differences().keys();
    after_ = result.after;
    // A non-zero write status means the router refused the write; it is settled and not taken
    // again.
    if (result.writeStatus != 0) {
        finish(RolloutOutcome::link(device_, LinkProblem::refused(LinkProblem::Request::Write, result.writeStatus)),
               true);
        return;
    }
    if (!result.notTaken.isEmpty()) {
        finish(RolloutOutcome::notTaken(device_, result.notTaken), true);
        return;
    }
    step_ = Step::ReadingStatus;
    workflow_.readStatus();
}

void RolloutRun::onStatusRead(const ConfigurationMap& status)
{
    if (step_ != Step::ReadingStatus)
        return;
    // Changed means a non-empty plan: a plan with three differences gives Configured, an empty one
    // Unchanged.
    RolloutOutcome outcome = RolloutOutcome::done(device_, plan_ && !plan_->isEmpty());
    // When the status yields no signal reading the rssi stays empty, and line() says "no signal".
    if (const auto rssi = StatusTexts::signalReading(status))
        outcome.row().rssi = QString::number(*rssi);
    finish(std::move(outcome), true);
}

void RolloutRun::onProblem(const LinkProblem& problem)
{
    // A failed attempt matters only while connecting; it is not settled, so the router is taken
    // again when it announces itself again.
    if (problem.isFailedAttempt()) {
        if (step_ == Step::Connecting)
            finish(RolloutOutcome::link(workflow_.device(), problem), false);
        return;
    }
    if (!busy())
        return;
    if (problem.kind() == LinkProblem::Kind::Refused) {
        // A router that refuses its status still holds what was written.
        if (problem.request() == LinkProblem::Request::StatusRead) {
            if (step_ == Step::ReadingStatus)
                finish(RolloutOutcome::done(device_, plan_ && !plan_->isEmpty()), true);
            return;
        }
        // It answered: what it refused is its word on this router.
        finish(RolloutOutcome::link(device_, problem), true);
        return;
    }
    // The connection ends with it; the router is recorded then.
    problem_ = problem;
}

void RolloutRun::interrupt()
{
    taking_ = false;
    // The router is settled only if it is still connected; either way no further router is taken.
    if (busy())
        finish(RolloutOutcome::interrupted(device_), workflow_.connected());
}

void RolloutRun::finish(RolloutOutcome outcome, bool settled)
{
    // The step is reset first, so any signal raised by leave() or by receivers finds the run
    // between routers.
    const bool wasBusy = std::exchange(step_, Step::Waiting) != Step::Waiting;
    // A router refused or passed over before it was connected has nothing read.
    if (!wasBusy) {
        before_.reset();
        after_.reset();
    }
    RolloutReport::Row& row = outcome.row();
    // Keys written go into the row only for Done and NotTaken, and the digest only for Done.
    if (outcome.why() == RolloutOutcome::Why::Done || outcome.why() == RolloutOutcome::Why::NotTaken)
        row.keysWritten = keysWritten_;
    if (outcome.why() == RolloutOutcome::Why::Done)
        row.configurationSha256 = digest_;
    qCInfo(lcSession).noquote() << "roll-out:" << outcome.line();
    // Recorded before the report row, while before_ and after_ still describe this router;
    // record() also ends its claim.
    record(outcome);
    RolloutReport::Refusal refusal;
    const bool recorded = rollout_.record(row, settled, refusal);
    if (!recorded) {
        qCWarning(lcSession).noquote() << "roll-out report not written:" << RolloutReport::text(refusal);
        // A report that cannot be written stops the run from taking further routers.
        taking_ = false;
    }
    // Leaves only a router that was under way, is still connected and is not already leaving.
    if (wasBusy && workflow_.connected() && workflow_.state() != State::Leaving)
        workflow_.leave(options_.leavePause);
    // Last: a receiver may end the roll-out, and this run with it.
    emit finished(outcome);
    if (!recorded)
        emit reportFailed(refusal);
}

void RolloutRun::record(const RolloutOutcome& outcome)
{
    // Without a recorder no event is written, and no claim was ever made.
    if (!workflow_.recorder())
        return;
    const RolloutReport::Row& row = outcome.row();
    RecordEvent event = workflow_.newEvent(RecordEvent::Action::Rollout);
    // The router as it announced itself, also one refused before it was connected.
    event.serialNumber = outcome.device().serialNumber;
    event.model = outcome.device().model;
    event.firmwareRevision = outcome.device().firmwareRevision;
    event.result = row.result;
    event.reason = row.reason;
    event.keysWritten = row.keysWritten;
    event.rssi = row.rssi;
    event.configurationSha256 = row.configurationSha256;
    event.before = before_;
    // after is written only when it differs; a router with an empty plan has after equal to
    // before, so only before is written.
    if (after_ != before_)
        event.after = after_;
    // remove() tells whether this run held the claim, so the event ends a claim only when one was
    // made.
    const bool claimed = claimed_.remove(event.serialNumber);
    workflow_.recordEvent(event, claimed);
}
