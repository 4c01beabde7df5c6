// A second process on a record, for the tests that need two: it appends events as the
// workflow does, one transaction each, and says on stdout what it did.
//
//   record-writer append LOCATION PREFIX COUNT [--on-go]
//       events for routers PREFIX-0 ... PREFIX-(COUNT-1); with --on-go it says "ready" once
//       the record is open and begins when a line arrives on stdin
//
// Exit status 0 when every event was recorded, 1 after a line naming the problem.

#include <session/RecordLocation.h>
#include <session/RouterRecord.h>

#include <QCoreApplication>

#include <cstdio>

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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: record-writer append LOCATION PREFIX COUNT\n");
        return 2;
    }
    QString why;
    const RecordLocation location = RecordLocation::parse(arguments[2], why);
    RecordProblem problem;
    const auto record = RouterRecord::open(location, RouterRecord::Access::Write, problem);
    if (!record)
        return fail(problem);
    if (arguments[1] == QLatin1String("append") && arguments.size() >= 5) {
        if (arguments.value(5) == QLatin1String("--on-go")) {
            std::printf("ready\n");
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return 2;
        }
        return append(*record, arguments[3], arguments[4].toInt());
    }
    std::fprintf(stderr, "record-writer: unknown mode\n");
    return 2;
}
