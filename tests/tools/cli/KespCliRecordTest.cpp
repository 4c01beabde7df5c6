// kesp-cli on a team's record, a PostgreSQL server the test starts itself: the office's
// summary, credentials the ways libpq takes them, and a password that never shows.
#include "CliTestSupport.h"

#include <PostgresServer.h>

#include <session/RecordLocation.h>
#include <session/RouterRecord.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

// Used both as the database owner and as the user in every URI, so the wrong-password row expects
// the server's message to quote this name.
const QString owner = QStringLiteral("bench");
// Characters a URI must escape, and one Qt's driver would take apart if it saw it raw.
const QString password = QStringLiteral("Geheim;@:/?Pa55");
// Event times are this instant plus a number of minutes, and the expected summaries below follow
// from those offsets.
const QDateTime start = QDateTime::fromString("2026-12-16T08:00:00Z", Qt::ISODate);

// Builds one roll-out event by kesp-cli. Only RO0004 gets the S model, so over all five roll-outs
// the M model counts 4 (RO0001, RO0002 and RO0003 twice) and S counts 1.
RecordEvent rolloutEvent(const QString& serial, const QString& bench, int minutes, RecordEvent::Result result)
{
    RecordEvent event;
    event.time = start.addSecs(minutes * 60);
    event.serialNumber = serial;
    event.model = serial == "RO0004" ? "KESP-Rovured-S" : "KESP-Rovured-M";
    event.workstation = bench;
    event.program = "kesp-cli";
    event.command = "rollout";
    event.action = RecordEvent::Action::Rollout;
    event.result = result;
    return event;
}

// kesp-cli with every log category on, as a user chasing a problem would run it.
Run runLogging(const QStringList& arguments, const QProcessEnvironment& extra = {})
{
    // Unlike runCli, this turns every logging category on, so anything the tool logs at debug
    // level lands in err, where the password checks can see it.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_LOGGING_RULES", "*=true");
    // The extra variables are inserted after the system environment is copied, so they override
    // any value the test process already has, such as a PGPASSWORD of its own.
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KESP_CLI), arguments);
    // Closing stdin gives the tool end of input at once, so it cannot sit waiting for typed input.
    process.closeWriteChannel();
    Run run;
    // After 30 s the process is killed and the Run comes back without exit code or output being
    // read.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

// QtTest runs initTestCase before any test or data function, and the data functions depend on
// that: they read server_ and uri_, which only initTestCase sets.
class KespCliRecordTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void summarisesTheTeamsRollouts_data();
    void summarisesTheTeamsRollouts();
    void takesCredentialsAsLibpqDoesAndNeverShowsThem_data();
    void takesCredentialsAsLibpqDoesAndNeverShowsThem();

private:
    PostgresServer server_;
    CliTestFiles files_;
    // The URI of the team database with the password in it, set in initTestCase.
    QString uri_;
};

void KespCliRecordTest::initTestCase()
{
    // A machine without PostgreSQL skips the whole class; any other reason for a failed start is a
    // failure.
    if (!server_.start()) {
        if (server_.why().contains("not installed"))
            QSKIP(qPrintable(server_.why()));
        QFAIL(qPrintable("the PostgreSQL server of the test did not start: " + server_.why()));
    }
    QVERIFY2(server_.createDatabase("team", owner, password), qPrintable(server_.why()));
    uri_ = server_.uri("team", owner, password);
    QString why;
    RecordProblem problem;
    // The record is opened for writing straight through the library, so the data is in place
    // before any kesp-cli process runs.
    auto record = RouterRecord::open(RecordLocation::parse(uri_, why), RouterRecord::Access::Write, problem);
    QVERIFY2(record, qPrintable(problem.text()));
    using Result = RecordEvent::Result;
    // Five roll-outs: 3 configured, 1 failed, 1 unchanged, by 4 routers, since RO0003 appears
    // twice. bench-1 has 3 of them, the last being RO0003 at minute 20; bench-2 has 2, the last
    // being RO0004 at minute 30.
    std::vector<RecordEvent> events{
        rolloutEvent("RO0001", "bench-1", 0, Result::Configured),
        rolloutEvent("RO0002", "bench-2", 5, Result::Configured),
        rolloutEvent("RO0003", "bench-1", 10, Result::Failed),
        rolloutEvent("RO0003", "bench-1", 20, Result::Configured),
        rolloutEvent("RO0004", "bench-2", 30, Result::Unchanged),
    };
    // A read on a third bench at minute 40. The expected summaries count 5 events and show no
    // bench-3, so the summary has to leave out anything that is not a roll-out.
    RecordEvent read = rolloutEvent("RO0009", "bench-3", 40, Result::Unchanged);
    read.action = RecordEvent::Action::Read;
    events.push_back(read);
    QVERIFY(record->appendAll(events));
    // The benches' own records, where anything would wait, stay in the test's folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(files_.path("data")));
}

void KespCliRecordTest::summarisesTheTeamsRollouts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("out");
    QTest::newRow("every roll-out") << QStringList{}
                                    << "roll-out events: 5 (4 routers)\n"
                                       "configured: 3\nfailed: 1\nunchanged: 1\n"
                                       "bench bench-1: 3, last RO0003 at 2026-12-16T08:20:00Z\n"
                                       "bench bench-2: 2, last RO0004 at 2026-12-16T08:30:00Z\n"
                                       "model KESP-Rovured-M: 4\nmodel KESP-Rovured-S: 1\n";
    // Events at exactly the --since instant count: the failed RO0003 at minute 10 is in, which
    // gives 3 events (minutes 10, 20 and 30) from 2 routers.
    QTest::newRow("since") << QStringList{"--since", "2026-12-16T08:10:00Z"}
                           << "roll-out events: 3 (2 routers), since 2026-12-16T08:10:00Z\n"
                              "configured: 1\nfailed: 1\nunchanged: 1\n"
                              "bench bench-1: 2, last RO0003 at 2026-12-16T08:20:00Z\n"
                              "bench bench-2: 1, last RO0004 at 2026-12-16T08:30:00Z\n"
                              "model KESP-Rovured-M: 2\nmodel KESP-Rovured-S: 1\n";
    // QJsonObject keeps its keys sorted, so this compact text lists benches, events, models,
    // results, routers and since in that order, and the tool's output must match it byte for byte.
    // Times here carry milliseconds, unlike in the text rows.
    QTest::newRow("as JSON") << QStringList{"--json", "--since", "2026-12-16T08:10:00Z"}
                             << QString(QJsonDocument(QJsonObject{
                                            {"since", "2026-12-16T08:10:00.000Z"},
                                            {"events", 3},
                                            {"routers", 2},
                                            {"results", QJsonObject{{"configured", 1}, {"failed", 1}, {"unchanged", 1}}},
                                            {"benches", QJsonObject{{"bench-1", QJsonObject{{"events", 2},
                                                                                            {"lastSerial", "RO0003"},
                                                                                            {"lastTime", "2026-12-16T08:20:00.000Z"}}},
                                                                    {"bench-2", QJsonObject{{"events", 1},
                                                                                            {"lastSerial", "RO0004"},
                                                                                            {"lastTime", "2026-12-16T08:30:00.000Z"}}}}},
                                            {"models", QJsonObject{{"KESP-Rovured-M", 2}, {"KESP-Rovured-S", 1}}},
                                        })
                                            .toJson(QJsonDocument::Compact))
            + '\n';
}

void KespCliRecordTest::summarisesTheTeamsRollouts()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);
    // uri_ carries the password, so these rows also check that the summary works with credentials
    // taken from the URI.
    const Run run = runCli(QStringList{"record", "summary", "--record", uri_} + arguments);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, out);
}

void KespCliRecordTest::takesCredentialsAsLibpqDoesAndNeverShowsThem_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    // A URI with no password. Its query already has parameters, which is why the row below appends
    // with "&".
    const QString bare = server_.uri("team", owner);
    // The true password sits inside the wrong one, so the "Geheim" checks cover leaking the wrong
    // password as well.
    const QString wrong = server_.uri("team", owner, "Falsch;" + password);
    // In a password file a line reads host:port:database:user:password, and colons inside a field
    // must be escaped with a backslash, which the replace adds.
    const QString passFile = files_.write("pgpass", QStringLiteral("*:*:team:%1:%2\n")
                                                       .arg(owner, QString(password).replace(":", "\\:"))
                                                       .toUtf8());
    // libpq ignores a password file that group or others can read, so the file is made readable
    // and writable by its owner only.
    QFile::setPermissions(passFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QStringList summary{"record", "summary"};
    QTest::newRow("in the URI") << uri_ << QStringList{} << summary << 0 << "";
    // The password, percent-encoded, as a query parameter; this row runs history rather than
    // summary, so a second command is exercised too.
    QTest::newRow("as ?password=") << bare + "&password=" + QString::fromUtf8(QUrl::toPercentEncoding(password))
                                   << QStringList{}
                                   << QStringList{"history"} << 0 << "";
    QTest::newRow("PGPASSWORD") << bare << QStringList{"PGPASSWORD=" + password} << summary << 0 << "";
    QTest::newRow("a password file") << bare << QStringList{"PGPASSFILE=" + passFile} << summary << 0 << "";
    QTest::newRow("wrong password") << wrong << QStringList{} << summary << 2
                                    << "password authentication failed for user \"bench\"";
    // Putting a 1 before the port's digits points at another port, for example 5432 becomes 15432,
    // where the test assumes nothing listens.
    const QString away = QString(uri_).replace("port=", "port=1");
    QTest::newRow("server not there") << away << QStringList{} << QStringList{"history"} << 2
                                      << "did not accept the connection";
    // Unlike history, record send against the unreachable server exits 0 and says the results are
    // waiting, in the data folder that initTestCase points XDG_DATA_HOME at.
    QTest::newRow("waiting for a server not there") << away << QStringList{} << QStringList{"record", "send"} << 0
                                                    << "results wait in";
}

void KespCliRecordTest::takesCredentialsAsLibpqDoesAndNeverShowsThem()
{
    QFETCH(QString, uri);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, command);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QProcessEnvironment extra;
    // Splits at the first "=" only: section('=', 1) keeps the rest of the entry whole, even if the
    // value holds further "=" signs.
    for (const QString& variable : environment)
        extra.insert(variable.section('=', 0, 0), variable.section('=', 1));
    const Run run = runLogging(command + QStringList{"--record", uri}, extra);
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    // Rows whose message is empty check only the exit code, because every string contains the
    // empty string.
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    // Not in the output, not in the logs, neither as typed nor as the URI escapes it.
    const QString everything = run.out + run.err;
    // Percent-encoding leaves letters alone, so this part of the password shows in the raw form
    // and in the escaped form alike.
    QVERIFY2(!everything.contains("Geheim"), qPrintable(everything));
    QVERIFY(!everything.contains(QString::fromUtf8(QUrl::toPercentEncoding(password))));
    // Where the URI is echoed, its password stands masked.
    if (uri.contains("Geheim") && run.err.contains("postgresql://"))
        QVERIFY2(run.err.contains("********"), qPrintable(run.err));
    // The server's own log is checked as well, so the password must not reach the server in any
    // form it would log, such as inside a query.
    QFile log(server_.logPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(!log.readAll().contains("Geheim"));
}

QTEST_GUILESS_MAIN(KespCliRecordTest)
#include "KespCliRecordTest.moc"
