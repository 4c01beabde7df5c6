/*
 * Tracks which requests still wait for an answer and when each wait runs out. A request goes in
 * through sent or imageSent, and its entry leaves through take or clear. firstLate looks at the
 * waits that remain, in the order they were sent. The upload flag changes two things: how a
 * firmware result is taken, and which deadlines count at all.
 */
#include "AwaitedAnswers.h"

#include <connect/Protocol.h>

#include <algorithm>
#include <utility>

namespace primitive = kesp::connect::primitive;

// The deadline for the firmware result has to match the keep-alive interval the router is told
// before an upload, so a change to either one stops the build.
static_assert(AnswerDeadlines{}.firmwareResult.count() == kesp::connect::firmwareKeepAliveIntervalMs,
              "the router is told to wait for the firmware's result as long as the program waits for it");

// Any request not listed here, such as KALV or LCFG, gets zero. sent never stores those because
// they have no answer.
std::chrono::milliseconds AwaitedAnswers::deadlineOf(std::uint32_t request) const
{
    switch (request) {
    case primitive::SGRQ:
        return deadlines_.configurationRead;
    case primitive::STRQ:
        return deadlines_.statusRead;
    case primitive::SSCQ:
        return deadlines_.write;
    case primitive::FURQ:
        return deadlines_.firmwareResult;
    default:
        return std::chrono::milliseconds::zero();
    }
}

void AwaitedAnswers::sent(std::uint32_t request, std::uint32_t correlationNumber, Clock::time_point now)
{
    // answerTo gives 0 for a request that is never answered, so no wait is stored for it.
    if (const std::uint32_t answer = kesp::connect::answerTo(request))
        waits_.push_back({answer, correlationNumber, request, now + deadlineOf(request)});
}

void AwaitedAnswers::imageSent(Clock::time_point now)
{
    // The correlation number is always the fixed FURQ one, because take matches a firmware result
    // with any number.
    waits_.push_back({primitive::FURS, kesp::connect::correlation::FURQ, primitive::FURQ,
                      now + deadlineOf(primitive::FURQ)});
}

bool AwaitedAnswers::take(std::uint32_t answer, std::uint32_t correlationNumber)
{
    const bool firmwareResult = answer == primitive::FURS;
    // Waits are pushed to the back, so the first match is the oldest waiting request of that kind.
    const auto wait = std::find_if(waits_.begin(), waits_.end(), [&](const Wait& entry) {
        return entry.answer == answer && (entry.correlationNumber == correlationNumber || firmwareResult);
    });
    const bool found = wait != waits_.end();
    if (found)
        waits_.erase(wait);
    // The firmware result's return value does not depend on whether an entry was found. An upload
    // that was started counts as awaited, and the flag is cleared so a second FURS is refused.
    if (!firmwareResult)
        return found;
    // A router may answer before the last bytes of the image have left it (and so
    // before the deadline began): the upload waiting is what counts.
    return std::exchange(uploadWaits_, false);
}

std::uint32_t AwaitedAnswers::firstLate(Clock::time_point now) const
{
    const auto late = std::find_if(waits_.begin(), waits_.end(), [&](const Wait& wait) {
        // Example: while an upload waits, a STRQ that is 12 s overdue is skipped and only a late
        // FURQ is reported.
        return wait.due <= now && (!uploadWaits_ || wait.request == primitive::FURQ);
    });
    return late == waits_.end() ? 0 : late->request;
}

void AwaitedAnswers::clear()
{
    waits_.clear();
    uploadWaits_ = false;
}
