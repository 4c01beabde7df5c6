// A second process on a record, for the tests that need two: it appends events as the
// workflow does, one transaction each, and says on stdout what it did.
//
//   record-writer append LOCATION PREFIX COUNT [--on-go]
//       events for routers PREFIX-0 ... PREFIX-(COUNT-1); with --on-go it says "ready" once
//       the record is open and begins when a line arrives on stdin
//
//   record-writer claim LOCATION TIMEOUT_MS PREFIX COUNT [--again] [--on-go]
//       claims PREFIX-0 ... in turn as a roll-out does; prints "taken SERIAL" and records
//       the router configured, or "passed SERIAL" with the claim's line
//   record-writer hold LOCATION SERIAL
//       claims SERIAL, prints "held", and waits to be killed: a bench that vanished
//
// Exit status 0 when every event was recorded, 1 after a line naming the problem.

#include <session/RecordLocation.h>
#include <session/Recorder.h>
#include <session/RouterRecord.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

int fail(const RecordProblem& problem)
{
    std::printf("problem %s\n", qPrintable(problem.text()));
    return 1;
}

int append(RouterRecord& record, const QString& prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        RecordEvent event;
        event.serialNumber = QStringLiteral("%1-%2").arg(prefix).arg(i);
        event.model = QStringLiteral("KESP-Rovured-M");
        event.program = QStringLiteral("record-writer");
        event.command = QStringLiteral("append");
        event.action = RecordEvent::Action::Write;
        event.result = RecordEvent::Result::Configured;
        event.keysWritten = QStringList{QStringLiteral("network.lan.ipaddr")};
        event.before = ConfigurationMap{{QStringLiteral("network.lan.ipaddr"), QStringLiteral("192.168.1.1")}};
        event.after = ConfigurationMap{{QStringLiteral("network.lan.ipaddr"), QStringLiteral("192.168.%1.1").arg(i % 250)}};
        if (!record.append(event))
            return fail(record.problem());
        std::printf("appended %lld\n", static_cast<long long>(event.id));
        std::fflush(stdout);
    }
    return 0;
}

// Waits for a line on stdin when asked to, after saying it is ready.
bool waitForGo(const QStringList& arguments)
{
    if (!arguments.contains(QLatin1String("--on-go")))
        return true;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    return std::fgets(line, sizeof line, stdin) != nullptr;
}

// Through Recorder, as a roll-out claims and records.
int claim(const RecordLocation& location, const QStringList& arguments)
{
    RecordProblem problem;
    const auto recorder = Recorder::open(location, nullptr, problem);
    if (!recorder)
        return fail(problem);
    const std::chrono::milliseconds timeout(arguments.value(2).toLongLong());
    const QString prefix = arguments.value(3);
    const int count = arguments.value(4).toInt();
    const bool again = arguments.contains(QLatin1String("--again"));
    if (!waitForGo(arguments))
        return 2;
    for (int i = 0; i < count; ++i) {
        const QString serial = QStringLiteral("%1-%2").arg(prefix).arg(i);
        const RecordClaim claim = recorder->claim(serial, timeout, again);
        if (claim.verdict == RecordClaim::Verdict::NotRecorded)
            return fail(recorder->problem());
        if (!claim.taken()) {
            std::printf("passed %s %s\n", qPrintable(serial), qPrintable(claim.text()));
            continue;
        }
        RecordEvent event;
        event.serialNumber = serial;
        event.model = QStringLiteral("KESP-Rovured-M");
        event.program = QStringLiteral("record-writer");
        event.command = QStringLiteral("claim");
        event.action = RecordEvent::Action::Rollout;
        event.result = RecordEvent::Result::Configured;
        if (recorder->finish(event) != Recorder::Delivery::Recorded)
            return fail(recorder->problem());
        std::printf("taken %s\n", qPrintable(serial));
    }
    std::fflush(stdout);
    return 0;
}

int hold(const RecordLocation& location, const QString& serial)
{
    RecordProblem problem;
    const auto record = RouterRecord::open(location, RouterRecord::Access::Write, problem);
    if (!record)
        return fail(problem);
    if (!record->claim(serial, RouterRecord::defaultClaimTimeout, false).taken())
        return fail(record->problem());
    std::printf("held\n");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(60));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: record-writer append|claim|hold LOCATION ...\n");
        return 2;
    }
    QString why;
    const RecordLocation location = RecordLocation::parse(arguments[2], why);
    if (arguments[1] == QLatin1String("claim") && arguments.size() >= 6)
        return claim(location, arguments.mid(1));
    if (arguments[1] == QLatin1String("hold") && arguments.size() == 4)
        return hold(location, arguments[3]);
    RecordProblem problem;
    const auto record = RouterRecord::open(location, RouterRecord::Access::Write, problem);
    if (!record)
        return fail(problem);
    if (arguments[1] == QLatin1String("append") && arguments.size() >= 5) {
        if (!waitForGo(arguments))
            return 2;
        return append(*record, arguments[3], arguments[4].toInt());
    }
    std::fprintf(stderr, "record-writer: unknown mode\n");
    return 2;
}
