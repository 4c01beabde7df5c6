#pragma once

#include "RecordClaim.h"
#include "RecordEvent.h"
#include "RecordLocation.h"
#include "RecordProblem.h"
#include "RouterRecord.h"

#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <memory>

// What the workflow records through: the record (a file, or a team's PostgreSQL server)
// and, for a server, the bench's own SQLite record as an outbox. A result the server
// cannot take because it stopped answering waits in the outbox and is sent, oldest first
// and before anything newer, as soon as the server answers again; nothing is lost, and an
// event sent twice (the bench stopped between sending and striking it off) is recorded
// once.
//
// The workflow calls claim() before it writes a roll-out's router, finish() with the
// router's event (or release() when the router left mid-way), append() for every other
// event; a roll-out takes no new router while claim() says NotRecorded, and says at its
// end how many results wait (waiting()). The server going away and coming back is told
// once each way (stoppedAnswering, answeringAgain).
class Recorder : public QObject
{
    Q_OBJECT

public:
    enum class Delivery {
        Recorded,
        Waiting,      // in the outbox until the server answers again
        NotRecorded,  // problem() says why
    };

    // How often a server that does not answer is asked again, at most.
    static constexpr std::chrono::seconds reconnectPause{2};

    // Nothing, with the reason in problem, when the record cannot be used. A server that
    // does not answer now is no such reason while there is an outbox: the recorder then
    // starts without it (answering() false, problem() says why) and connects when it can.
    // What waits for this record from an earlier run is sent at once when it answers.
    static std::unique_ptr<Recorder> open(const RecordLocation& location, std::unique_ptr<RouterRecord> outbox,
                                          RecordProblem& problem);
    // The same with the bench's default file as the outbox when the location is a server;
    // outboxProblem says why there is none (results then cannot wait for the server).
    static std::unique_ptr<Recorder> openWithOutbox(const RecordLocation& location, RecordProblem& problem,
                                                    RecordProblem& outboxProblem);

    const RecordLocation& location() const { return location_; }
    // The record while connected (history, certificates); nullptr before it ever answered.
    RouterRecord* record() { return record_.get(); }
    RouterRecord* outbox() { return outbox_.get(); }
    bool answering() const { return answering_; }
    // Why the last call did not record, or why the server does not answer.
    const RecordProblem& problem() const { return problem_; }

    Delivery append(RecordEvent& event);
    // The roll-out's result for a router this bench claimed: recorded with the claim ended.
    Delivery finish(RecordEvent& event);
    // NotRecorded while the record does not answer.
    RecordClaim claim(const QString& serialNumber, std::chrono::milliseconds timeout, bool again);
    bool release(const QString& serialNumber);

    // How many results wait in the outbox for this record; -1 when the outbox cannot say.
    int waiting();
    // Sends what waits, connecting first if need be; true when nothing waits any more.
    bool deliver();

signals:
    // The server stopped answering (or did not answer when opened); problem() says why.
    void stoppedAnswering();
    // It answers again, and what waited has been sent.
    void answeringAgain(int delivered);

private:
    Recorder(RecordLocation location, std::unique_ptr<RouterRecord> outbox);

    Delivery record(RecordEvent& event, bool finishesClaim);
    // Whether the record can be used now; connects when it is time to try again.
    bool connected();
    // Sends the outbox's events oldest first, counting them; false when one could not go.
    bool sendQueued(int& sent);
    void lost(const RecordProblem& why);
    static bool isLoss(const RecordProblem& problem);

    RecordLocation location_;
    std::unique_ptr<RouterRecord> record_;
    std::unique_ptr<RouterRecord> outbox_;
    RecordProblem problem_;
    bool answering_ = false;
    QElapsedTimer lastAttempt_;
};
