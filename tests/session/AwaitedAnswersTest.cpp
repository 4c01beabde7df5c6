// Which answers are taken and which requests are late, without a socket.
#include <session/AwaitedAnswers.h>

#include <connect/Framing.h>
#include <connect/Protocol.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

namespace primitive = kesp::connect::primitive;
using namespace std::chrono_literals;
using Clock = AwaitedAnswers::Clock;

const Clock::time_point start{};

AnswerDeadlines deadlines()
{
    AnswerDeadlines d;
    d.configurationRead = 15s;
    d.statusRead = 10s;
    d.write = 60s;
    d.firmwareResult = 30s;
    return d;
}

struct Answer
{
    std::uint32_t primitive;
    std::uint32_t correlation;
    bool taken;
};

struct TakeCase
{
    std::string name;
    // Requests sent (primitive, correlation number), in this order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sent;
    bool upload;
    // Answers arriving, in this order, each taken or dropped.
    std::vector<Answer> answers;
};

class Take : public testing::TestWithParam<TakeCase>
{
};

TEST_P(Take, takesOnlyWhatIsAwaited)
{
    const TakeCase& c = GetParam();
    AwaitedAnswers awaited(deadlines());
    for (const auto& [request, correlation] : c.sent)
        awaited.sent(request, correlation, start);
    if (c.upload)
        awaited.uploadStarted();
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        const Answer& a = c.answers[i];
        EXPECT_EQ(awaited.take(a.primitive, a.correlation), a.taken)
            << kesp::connect::primitiveName(a.primitive) << " " << a.correlation << " (answer " << i << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(
    AwaitedAnswers, Take,
    testing::Values(
        TakeCase{"answerWithTheRequestsNumber", {{primitive::SGRQ, 1}}, false, {{primitive::SGRS, 1, true}}},
        TakeCase{"answerTakenOnce", {{primitive::SGRQ, 1}}, false,
                 {{primitive::SGRS, 1, true}, {primitive::SGRS, 1, false}}},
        TakeCase{"foreignNumberDropped", {{primitive::STRQ, 1}}, false,
                 {{primitive::STRS, 2, false}, {primitive::STRS, 1, true}}},
        TakeCase{"unsolicitedDropped", {}, false, {{primitive::SGRS, 1, false}, {primitive::SSCS, 1, false}}},
        TakeCase{"otherKindDropped", {{primitive::SGRQ, 1}}, false,
                 {{primitive::SSCS, 1, false}, {primitive::SGRS, 1, true}}},
        TakeCase{"twoOfAKindAnsweredInTurn", {{primitive::STRQ, 1}, {primitive::STRQ, 1}}, false,
                 {{primitive::STRS, 1, true}, {primitive::STRS, 1, true}, {primitive::STRS, 1, false}}},
        TakeCase{"neverAnsweredRequestsWaitForNothing", {{primitive::LCFG, 0}, {primitive::KALV, 0}}, false,
                 {{primitive::SGRS, 0, false}}},
        TakeCase{"firmwareResultWithoutUploadDropped", {}, false, {{primitive::FURS, 1, false}}},
        TakeCase{"firmwareResultBeforeTheImageLeftTaken", {}, true, {{primitive::FURS, 1, true}}},
        TakeCase{"firmwareResultWithAnyNumberTaken", {}, true, {{primitive::FURS, 7, true}}},
        TakeCase{"secondFirmwareResultDropped", {}, true, {{primitive::FURS, 1, true}, {primitive::FURS, 1, false}}}),
    [](const testing::TestParamInfo<TakeCase>& info) { return info.param.name; });

TEST(AwaitedAnswers, aRequestIsLateOnlyOnceItsDeadlineHasPassed)
{
    AwaitedAnswers awaited(deadlines());
    awaited.sent(primitive::SSCQ, 1, start);
    awaited.sent(primitive::STRQ, 1, start + 1s);
    EXPECT_EQ(awaited.firstLate(start + 10s), 0u);
    EXPECT_EQ(awaited.firstLate(start + 11s), primitive::STRQ);
    // The first sent of the late ones.
    EXPECT_EQ(awaited.firstLate(start + 61s), primitive::SSCQ);
    EXPECT_TRUE(awaited.take(primitive::SSCS, 1));
    EXPECT_EQ(awaited.firstLate(start + 61s), primitive::STRQ);
    EXPECT_TRUE(awaited.take(primitive::STRS, 1));
    EXPECT_EQ(awaited.firstLate(start + 1h), 0u);
    EXPECT_TRUE(awaited.empty());
}

TEST(AwaitedAnswers, theOldestRequestOfAKindIsTheOneAnswered)
{
    AwaitedAnswers awaited(deadlines());
    awaited.sent(primitive::STRQ, 1, start);
    awaited.sent(primitive::STRQ, 1, start + 5s);
    EXPECT_TRUE(awaited.take(primitive::STRS, 1));
    // The one left is the later one: late at 15 s, not at 10 s.
    EXPECT_EQ(awaited.firstLate(start + 12s), 0u);
    EXPECT_EQ(awaited.firstLate(start + 15s), primitive::STRQ);
}

TEST(AwaitedAnswers, whileAnUploadWaitsOnlyTheFirmwareResultsDeadlineCounts)
{
    AwaitedAnswers awaited(deadlines());
    awaited.sent(primitive::STRQ, 1, start);
    awaited.uploadStarted();
    EXPECT_EQ(awaited.firstLate(start + 20s), 0u);
    // The wait for the result begins once the image has left.
    awaited.imageSent(start + 20s);
    EXPECT_EQ(awaited.firstLate(start + 49s), 0u);
    EXPECT_EQ(awaited.firstLate(start + 50s), primitive::FURQ);
    // Once the result came, the status read left unanswered counts again.
    EXPECT_TRUE(awaited.take(primitive::FURS, 1));
    EXPECT_EQ(awaited.firstLate(start + 50s), primitive::STRQ);
}

TEST(AwaitedAnswers, deadlinesSetApplyToRequestsSentAfterwards)
{
    AwaitedAnswers awaited(deadlines());
    awaited.sent(primitive::SGRQ, 1, start);
    awaited.setDeadlines(AnswerDeadlines::allOf(1s));
    awaited.sent(primitive::SSCQ, 1, start);
    EXPECT_EQ(awaited.firstLate(start + 1s), primitive::SSCQ);
    EXPECT_TRUE(awaited.take(primitive::SSCS, 1));
    EXPECT_EQ(awaited.firstLate(start + 14s), 0u);
    EXPECT_EQ(awaited.firstLate(start + 15s), primitive::SGRQ);
}

TEST(AwaitedAnswers, clearForgetsEveryWaitAndTheUpload)
{
    AwaitedAnswers awaited(deadlines());
    awaited.sent(primitive::SGRQ, 1, start);
    awaited.uploadStarted();
    awaited.clear();
    EXPECT_TRUE(awaited.empty());
    EXPECT_EQ(awaited.firstLate(start + 1h), 0u);
    EXPECT_FALSE(awaited.take(primitive::SGRS, 1));
    EXPECT_FALSE(awaited.take(primitive::FURS, 1));
}

} // namespace
