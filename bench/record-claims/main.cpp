// Benches sharing a team's record, without routers: 8 processes each claim and record 250
// routers of one pool of 2,000 serial numbers on a local PostgreSQL server (durable: fsync
// on), through Recorder as a roll-out claims and records. Checks that no serial was
// claimed twice and no result lost, and measures each claim plus its record, from the
// claim's start to the result's commit. Ends with one line:
// record-claims processes=8 claims=2000 twice=0 lost=0 median_ms=… p99_ms=…

#include <PostgresServer.h>

#include <session/RecordLocation.h>
#include <session/Recorder.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The pool holds exactly as many serials as all benches claim together, 8 × 250 = 2000, so a full
// run must take every serial once.
constexpr int processes = 8;
constexpr int claimsEach = 250;
constexpr int serials = processes * claimsEach;

// One bench: claims serials from its own starting point on, until it has its share.
// Prints the microseconds of each claim plus record, one a line, then "done".
int bench(const QString& uri, int offset)
{
    QString why;
    RecordProblem problem;
    const auto recorder = Recorder::open(RecordLocation::parse(uri, why), nullptr, problem);
    if (!recorder) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(problem.text()));
        return 1;
    }
    // Flushed because stdout is a pipe here; the parent starts nothing until it has this line from
    // each bench.
    std::printf("ready\n");
    std::fflush(stdout);
    char line[8];
    // Blocks until the parent writes "go", so all benches start together and opening the record is
    // not timed.
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    int taken = 0;
    // Walks the pool from the bench's offset with wraparound, skipping serials others hold, until
    // it has 250. With offset 250 and i = 1800, the serial is 2050 % 2000 = 50, "RO000050".
    for (int i = 0; i < serials && taken < claimsEach; ++i) {
        const QString serial = QStringLiteral("RO%1").arg((offset + i) % serials, 6, 10, QLatin1Char('0'));
        QElapsedTimer timer;
        timer.start();
        const RecordClaim claim = recorder->claim(serial, RouterRecord::defaultClaimTimeout, false);
        // NotRecorded means the record itself failed and ends the bench; other verdicts that are
        // not taken are skipped as serials held by another bench.
        if (claim.verdict == RecordClaim::Verdict::NotRecorded) {
            std::fprintf(stderr, "bench: %s\n", qPrintable(recorder->problem().text()));
            return 1;
        }
        if (!claim.taken())
            continue;
        RecordEvent event;
        event.serialNumber = serial;
        event.model = QStringLiteral("KESP-Rovured-M");
        event.program = QStringLiteral("bench-record-claims");
        event.command = QStringLiteral("rollout");
        event.action = RecordEvent::Action::Rollout;
        event.result = RecordEvent::Result::Configured;
        event.keysWritten = QStringList{QStringLiteral("network.lan.ipaddr")};
        event.before = ConfigurationMap{{QStringLiteral("network.lan.ipaddr"), QStringLiteral("192.168.1.1")}};
        event.after = ConfigurationMap{{QStringLiteral("network.lan.ipaddr"), QStringLiteral("10.0.0.1")}};
        if (recorder->finish(event) != Recorder::Delivery::Recorded) {
            std::fprintf(stderr, "bench: %s\n", qPrintable(recorder->problem().text()));
            return 1;
        }
        // Microseconds from the claim's start to the result's commit.
        std::printf("%lld\n", static_cast<long long>(timer.nsecsElapsed() / 1000));
        ++taken;
    }
    // The parent sums these counts into the number of routers claimed.
    std::printf("done %d\n", taken);
    return 0;
}

// Nearest-rank on a sorted copy: with 2000 values, 0.99 gives index 0.99 × 1999 + 0.5 = 1979.51,
// so 1979.
double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kesp.*.info=false"));
    const QStringList arguments = application.arguments();
    // The same executable runs as one bench when called with --bench, a URI and an offset.
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--bench"))
        return bench(arguments[2], arguments[3].toInt());

    PostgresServer server(PostgresServer::Options{true});
    if (!server.start() || !server.createDatabase("team", "bench", "bench-secret")) {
        std::fprintf(stderr, "bench-record-claims: %s\n", qPrintable(server.why()));
        return 1;
    }
    const QString uri = server.uri("team", "bench", "bench-secret");
    // The schema made once before the benches start, as a team's first bench does.
    {
        QString why;
        RecordProblem problem;
        if (!RouterRecord::open(RecordLocation::parse(uri, why), RouterRecord::Access::Write, problem)) {
            std::fprintf(stderr, "bench-record-claims: %s\n", qPrintable(problem.text()));
            return 1;
        }
    }
    std::vector<std::unique_ptr<QProcess>> benches;
    for (int i = 0; i < processes; ++i) {
        auto process = std::make_unique<QProcess>();
        // Benches' standard error goes straight to ours; their standard output stays with the
        // parent to be read.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(application.applicationFilePath(),
                       {"--bench", uri, QString::number(i * serials / processes)});
        benches.push_back(std::move(process));
    }
    for (auto& process : benches) {
        // Waits for a whole line; after 30 s without one, the line read is not "ready" and the run
        // fails.
        while (!process->canReadLine() && process->waitForReadyRead(30000)) {
        }
        if (process->readLine() != "ready\n") {
            std::fprintf(stderr, "bench-record-claims: a bench did not start\n");
            return 1;
        }
    }
    // The wall clock starts only once every bench is ready.
    QElapsedTimer wall;
    wall.start();
    for (auto& process : benches)
        process->write("go\n");
    std::vector<double> milliseconds;
    int claimed = 0;
    for (auto& process : benches) {
        // Each bench gets up to 10 minutes; its output is read only after it ends.
        if (!process->waitForFinished(600000) || process->exitCode() != 0) {
            std::fprintf(stderr, "bench-record-claims: a bench failed\n");
            return 1;
        }
        for (const QByteArray& line : process->readAllStandardOutput().split('\n')) {
            if (line.startsWith("done "))
                claimed += line.mid(5).toInt();
            else if (!line.isEmpty())
                milliseconds.push_back(line.toLongLong() / 1000.0);
        }
    }
    const double seconds = wall.elapsed() / 1000.0;

    // A failed query counts as -1, which the checks below can never accept.
    const auto count = [&](const char* statement) { return server.sql("team", statement).value_or("-1").toInt(); };
    const int events = count("SELECT count(*) FROM events");
    // Serials with more than one event were claimed twice.
    const int twice = count("SELECT count(*) FROM (SELECT serial_number FROM events GROUP BY serial_number "
                            "HAVING count(*) > 1) t");
    const int configured = count("SELECT count(*) FROM claims WHERE state = 'configured'");
    std::printf("%d benches claimed %d routers in %.1f s; the record holds %d events, %d claims configured\n",
                processes, claimed, seconds, events, configured);
    // Lost results are claims without an event.
    std::printf("record-claims processes=%d claims=%d twice=%d lost=%d median_ms=%.1f p99_ms=%.1f\n", processes,
                claimed, twice, claimed - events, percentile(milliseconds, 0.5), percentile(milliseconds, 0.99));
    // Passes only with no duplicates, an event for every claim, and all 2000 serials taken.
    return twice == 0 && events == claimed && claimed == serials ? 0 : 1;
}
