/*
 * Records events in a RouterRecord at one location and, for a server, keeps an outbox file for
 * what the server could not take. Each call first goes through connected(), which reopens or
 * reconnects the record at most once per reconnectPause. Waiting events are then sent in order
 * before any new one, so the server gets them in the order they happened. A lost server turns
 * answering_ off and emits stoppedAnswering(); a successful retry sends the queue and emits
 * answeringAgain().
 */
#include "Recorder.h"

#include "SessionLog.h"

Recorder::Recorder(RecordLocation location, std::unique_ptr<RouterRecord> outbox)
    : location_(std::move(location)), outbox_(std::move(outbox))
{
}

std::unique_ptr<Recorder> Recorder::open(const RecordLocation& location, std::unique_ptr<RouterRecord> outbox,
                                         RecordProblem& problem)
{
    std::unique_ptr<Recorder> recorder(new Recorder(location, std::move(outbox)));
    recorder->record_ = RouterRecord::open(location, RouterRecord::Access::Write, problem);
    if (recorder->record_) {
        recorder->answering_ = true;
        recorder->deliver();
        return recorder;
    }
    // Without an outbox, or for a problem other than an unreachable or refusing server, events
    // have nowhere to go and no recorder is made. Otherwise the recorder starts out not answering
    // and waits a pause before the next try.
    if (!recorder->outbox_ || !isLoss(problem))
        return nullptr;
    recorder->problem_ = problem;
    recorder->lastAttempt_.start();
    return recorder;
}

std::unique_ptr<Recorder> Recorder::openWithOutbox(const RecordLocation& location, RecordProblem& problem,
                                                   RecordProblem& outboxProblem)
{
    std::unique_ptr<RouterRecord> outbox;
    // Only a server location gets an outbox, the default SQLite file; if that cannot be opened,
    // outboxProblem says why and open() gets none.
    if (location.isServer())
        outbox = RouterRecord::open(RecordLocation::defaultFile(), RouterRecord::Access::Write, outboxProblem);
    return open(location, std::move(outbox), problem);
}

bool Recorder::isLoss(const RecordProblem& problem)
{
    return problem.kind() == RecordProblem::Kind::Unreachable || problem.kind() == RecordProblem::Kind::CannotConnect;
}

void Recorder::lost(const RecordProblem& why)
{
    problem_ = why;
    lastAttempt_.start();
    // Announces the loss once; later losses while already silent only update problem_ and restart
    // the pause.
    if (!answering_)
        return;
    answering_ = false;
    qCInfo(lcSession).noquote() << "record" << location_.display() << "does not answer; results wait in the outbox";
    emit stoppedAnswering();
}

bool Recorder::connected()
{
    if (answering_)
        return true;
    // Within reconnectPause of the last attempt no retry is made, so a dead server costs each
    // event at most one wait.
    if (lastAttempt_.isValid() && lastAttempt_.elapsed() < std::chrono::milliseconds(reconnectPause).count())
        return false;
    lastAttempt_.start();
    RecordProblem problem;
    if (!record_)
        record_ = RouterRecord::open(location_, RouterRecord::Access::Write, problem);
    else if (!record_->reconnect())
        problem = record_->problem();
    if (!record_ || !problem.isEmpty()) {
        problem_ = problem;
        return false;
    }
    answering_ = true;
    problem_ = {};
    int sent = 0;
    sendQueued(sent);
    // sendQueued() may have lost the server again partway through, and then the reconnection is
    // not announced.
    if (!answering_)
        return false;
    qCInfo(lcSession).noquote() << "record" << location_.display() << "answers again;" << sent << "waiting results sent";
    emit answeringAgain(sent);
    return true;
}

bool Recorder::sendQueued(int& sent)
{
    sent = 0;
    if (!outbox_)
        return true;
    const auto queued = outbox_->queued(location_.destination());
    if (!queued) {
        problem_ = outbox_->problem();
        return false;
    }
    for (const RouterRecord::Queued& item : *queued) {
        RecordEvent event = item.event;
        // Sent as a copy, because append() and finish() take the event by non-const reference.
        const bool recorded = item.finishesClaim ? record_->finish(event) : record_->append(event);
        if (!recorded) {
            // Kept for the next time, in its place: what came after it waits behind it.
            if (isLoss(record_->problem()))
                lost(record_->problem());
            else
                problem_ = record_->problem();
            return false;
        }
        // Should the bench stop before this, the event is sent again and recorded once.
        if (!outbox_->dequeue(item.id)) {
            problem_ = outbox_->problem();
            return false;
        }
        ++sent;
    }
    return true;
}

Recorder::Delivery Recorder::record(RecordEvent& event, bool finishesClaim)
{
    int sent = 0;
    // What waits is sent before this event. If any of it stays behind, this event is queued after
    // it rather than recorded ahead of it.
    if (connected() && sendQueued(sent)) {
        const bool recorded = finishesClaim ? record_->finish(event) : record_->append(event);
        if (recorded)
            return Delivery::Recorded;
        if (!isLoss(record_->problem())) {
            problem_ = record_->problem();
            return Delivery::NotRecorded;
        }
        lost(record_->problem());
    }
    // Not answering, or what waits could not all go: it waits behind the rest.
    if (!outbox_)
        return Delivery::NotRecorded;
    // Queued under the destination, so the same database reached through a URI with other options
    // still finds it.
    if (!outbox_->enqueue(location_.destination(), event, finishesClaim)) {
        problem_ = outbox_->problem();
        return Delivery::NotRecorded;
    }
    return Delivery::Waiting;
}

Recorder::Delivery Recorder::append(RecordEvent& event)
{
    return record(event, false);
}

Recorder::Delivery Recorder::finish(RecordEvent& event)
{
    return record(event, true);
}

RecordClaim Recorder::claim(const QString& serialNumber, std::chrono::milliseconds timeout, bool again)
{
    // A claim needs the server itself; without it the outcome carries only the serial number and
    // RecordClaim's default verdict.
    if (!connected()) {
        RecordClaim outcome;
        outcome.serialNumber = serialNumber;
        return outcome;
    }
    RecordClaim outcome = record_->claim(serialNumber, timeout, again);
    if (outcome.verdict == RecordClaim::Verdict::NotRecorded) {
        if (isLoss(record_->problem()))
            lost(record_->problem());
        else
            problem_ = record_->problem();
    }
    return outcome;
}

bool Recorder::release(const QString& serialNumber)
{
    // A claim that cannot be given up now expires after its timeout.
    if (!connected())
        return false;
    if (record_->release(serialNumber))
        return true;
    if (isLoss(record_->problem()))
        lost(record_->problem());
    else
        problem_ = record_->problem();
    return false;
}

int Recorder::waiting()
{
    // Counts only what waits for this destination; without an outbox nothing can wait.
    return outbox_ ? outbox_->queuedCount(location_.destination()) : 0;
}

bool Recorder::deliver()
{
    if (!outbox_)
        return true;
    // A server that answers again gets what waited from connected() already.
    int sent = 0;
    // True when no outbox is used or everything that waited has gone.
    return connected() && sendQueued(sent);
}
