#pragma once

#include "AnswerDeadlines.h"

#include <chrono>
#include <cstdint>
#include <vector>

// The requests sent to a router that still wait for their answer, each with the time
// its wait ends. Plain bookkeeping without sockets or Qt, so every rule of it can be
// tried with a table:
// - an answer is taken only while a request of its kind waits with the same
//   correlation number, and then the oldest such request is the one answered (the
//   router answers in order);
// - the firmware result (FURS) is taken with any correlation number, and while an
//   upload waits for it even before the image has fully left and its deadline began;
// - while an upload waits, only the firmware result's own deadline counts: the router
//   may leave status reads unanswered while it takes and checks the image.
class AwaitedAnswers
{
public:
    using Clock = std::chrono::steady_clock;

    explicit AwaitedAnswers(const AnswerDeadlines& deadlines = {}) : deadlines_(deadlines) {}

    // Requests sent from now on wait this long.
    void setDeadlines(const AnswerDeadlines& deadlines) { deadlines_ = deadlines; }
    const AnswerDeadlines& deadlines() const { return deadlines_; }
    // The wait for the answer to this request: SGRQ, STRQ, SSCQ, or FURQ for the
    // firmware result; zero for a request that is never answered (KALV, LCFG).
    std::chrono::milliseconds deadlineOf(std::uint32_t request) const;

    // A request has left; one that is never answered (KALV, LCFG) waits for nothing.
    // An image sent as an upload is awaited from imageSent on instead.
    void sent(std::uint32_t request, std::uint32_t correlationNumber, Clock::time_point now);
    // An upload has begun: its result is awaited from now on, its deadline runs once
    // the image has left (imageSent).
    void uploadStarted() { uploadWaits_ = true; }
    void imageSent(Clock::time_point now);
    bool uploadWaits() const { return uploadWaits_; }

    // An answer has come: true when it was awaited, and then it waits no more.
    bool take(std::uint32_t answer, std::uint32_t correlationNumber);
    // The request whose answer came too late, the first sent of them; 0 when none.
    std::uint32_t firstLate(Clock::time_point now) const;
    // The connection ended or was given up: nothing waits any more.
    void clear();
    bool empty() const { return waits_.empty() && !uploadWaits_; }

private:
    struct Wait
    {
        std::uint32_t answer;
        std::uint32_t correlationNumber;
        std::uint32_t request;
        Clock::time_point due;
    };

    AnswerDeadlines deadlines_;
    // A few at most: the status is asked every 2 s and answered or given up within its
    // deadline.
    std::vector<Wait> waits_;
    bool uploadWaits_ = false;
};
