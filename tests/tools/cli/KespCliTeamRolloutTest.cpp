// kesp-cli rollout on a team's record, a PostgreSQL server the test starts itself: two
// benches hearing the same routers configure each once; the server going away mid-run
// loses no result; a killed bench's claim is taken over; the URI's password shows nowhere.
//
// The test and what it starts run in a network namespace of their own. Each router
// serves the device port from an address of its own on the loopback interface and
// announces to ff02::1 on a veth pair, so that every bench listening beside another
// hears every announcement, as benches on one staging network do (an announcement to a
// unicast address reaches only one of the sockets sharing the port).
#include "CliTestSupport.h"
#include "OwnNetworkNamespace.h"
#include "SimulatorProcess.h"

#include <PostgresServer.h>

#include <session/RouterRecord.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

const QString namespaceProblem = enterOwnNetworkNamespace();

// Characters a URI must escape; any of them would show a password echoed raw.
const QString password = QStringLiteral("Geheim;@:/?Pa55");
const QString announcementLink = QStringLiteral("kteam0");

// A veth pair whose one end the routers announce through; the discovery joins ff02::1 on
// both ends, as on any interface that is up and not the loopback.
QString makeAnnouncementLink()
{
    for (const QStringList& command :
         {QStringList{"link", "add", announcementLink, "type", "veth", "peer", "name", "kteam1"},
          QStringList{"link", "set", announcementLink, "up"}, QStringList{"link", "set", "kteam1", "up"}}) {
        QProcess ip;
        ip.setProcessChannelMode(QProcess::MergedChannels);
        ip.start("ip", command);
        if (!ip.waitForFinished(10000) || ip.exitCode() != 0)
            return "ip " + command.join(' ') + ": " + QString::fromLocal8Bit(ip.readAll()).trimmed();
    }
    return {};
}

// A kesp-cli run in the background, as a bench runs it, with every log category on; its
// own data folder holds its own record, where results wait for the server.
class Bench
{
public:
    Bench(const QString& dataFolder, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_LOGGING_RULES", "*=true");
        environment.insert("XDG_DATA_HOME", dataFolder);
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(KESP_CLI), arguments);
        process_.closeWriteChannel();
        process_.waitForStarted(10000);
        id_ = process_.processId();
    }
    ~Bench()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Its process, which the record names; kept after it ended.
    qint64 id() const { return id_; }
    const QString& out()
    {
        out_ += QString::fromUtf8(process_.readAllStandardOutput());
        return out_;
    }
    const QString& err()
    {
        err_ += QString::fromUtf8(process_.readAllStandardError());
        return err_;
    }
    // Whether it has said this yet, on either channel.
    bool said(const QString& text) { return out().contains(text) || err().contains(text); }
    // Its exit code once it ended by itself, -1 when it did not within timeoutMs.
    int finish(int timeoutMs)
    {
        if (!process_.waitForFinished(timeoutMs) || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        out();
        err();
        return process_.exitCode();
    }
    void kill()
    {
        process_.kill();
        process_.waitForFinished(5000);
        out();
        err();
    }
    // What it said on stderr itself, without the logs' lines (a category first, or Qt's
    // plugin data), for a failure's message.
    QString ownErr()
    {
        QStringList lines;
        for (const QString& line : err().split('\n')) {
            if (!line.isEmpty() && !line.contains(QRegularExpression("^(qt\\.|kesp\\.|[{} \"])")))
                lines << line;
        }
        return lines.join('\n');
    }
    // The lines of its output that start with the serial number.
    QStringList linesAbout(const QString& serial)
    {
        QStringList lines;
        for (const QString& line : out().split('\n')) {
            if (line.startsWith(serial + ": "))
                lines << line;
        }
        return lines;
    }

private:
    QProcess process_;
    qint64 id_ = 0;
    QString out_;
    QString err_;
};

} // namespace

class KespCliTeamRolloutTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void twoBenchesConfigureEachRouterOnce();
    void resultsWaitWhileTheServerIsAwayAndGoInOrder();
    void killedBenchsClaimIsTakenOverAfterItsTimeout();

private:
    // A router announcing itself to the benches from fd00::N, with its lasting certificate.
    std::unique_ptr<SimulatorProcess> startRouter(int number, const QStringList& faults = {});
    QString benchFolder(const QString& name) const { return files_.path("benches/" + name); }
    QStringList rollout(const QString& report, const QStringList& more = {}) const;
    // The events of the record by id: "serial result process", one a line.
    QString events();
    // Neither as typed nor as a URI escapes it.
    static bool withoutPassword(const QString& text)
    {
        return !text.contains("Geheim") && !text.contains(QString::fromUtf8(QUrl::toPercentEncoding(password)));
    }
    // The first file that holds the password, of the benches' files (their own records,
    // where results waited, with SQLite's side files, and their reports) and the server's
    // log; empty if none.
    QString fileHoldingThePassword() const;

    PostgresServer server_;
    CliTestFiles files_;
    QString uri_;
    QString profile_;
    QString units_;
    int databases_ = 0;
    std::vector<std::unique_ptr<SimulatorProcess>> routers_;
};

void KespCliTeamRolloutTest::initTestCase()
{
    if (!namespaceProblem.isEmpty())
        QSKIP(qPrintable("needs a network namespace of its own: " + namespaceProblem));
    const QString linkProblem = makeAnnouncementLink();
    QVERIFY2(linkProblem.isEmpty(), qPrintable(linkProblem));
    for (int number = 1; number <= 5; ++number) {
        QProcess ip;
        ip.start("ip", {"-6", "addr", "add", QString("fd00::%1/128").arg(number), "dev", "lo"});
        QVERIFY(ip.waitForFinished(10000) && ip.exitCode() == 0);
    }
    if (!server_.start()) {
        // Installed but not starting is a fault of this machine, not a reason to skip.
        if (server_.why().contains("not installed"))
            QSKIP(qPrintable(server_.why()));
        QFAIL(qPrintable("the PostgreSQL server of the test did not start: " + server_.why()));
    }
    QVERIFY(QDir().mkpath(files_.path("benches")));
    // The routers' certificates stay in the test's folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(files_.path("routers")));
    profile_ = files_.write("profile.json", R"({"format": "kesp-rovured-configuration",
        "formatVersion": 1, "configuration": {"dhcp.lan.limit": "100"}})");
    // RO0004 is not in the table: it is skipped without a claim.
    units_ = files_.write("units.csv", "serialNumber,wireless.radio0_ap.ssid\nRO0001,Eins\nRO0002,Zwei\n"
                                       "RO0003,Drei\nRO0005,Fuenf\n");
}

void KespCliTeamRolloutTest::init()
{
    // A record of each test's own, owned by a role that logs in with the password.
    const QString database = QString("team_%1").arg(++databases_);
    QVERIFY2(server_.createDatabase(database, database, password), qPrintable(server_.why()));
    uri_ = server_.uri(database, database, password);
}

void KespCliTeamRolloutTest::cleanup()
{
    routers_.clear();
    // A test that failed with the server stopped leaves it running for the next.
    QVERIFY2(server_.start(), qPrintable(server_.why()));
}

std::unique_ptr<SimulatorProcess> KespCliTeamRolloutTest::startRouter(int number, const QStringList& faults)
{
    auto router = std::make_unique<SimulatorProcess>(
        QStringList{"--listen", QString("fd00::%1").arg(number), "--announce-to", "ff02::1%" + announcementLink, "--serial",
                    QString("RO%1").arg(number, 4, 10, QLatin1Char('0'))}
        + announcing(5554, "2.0.0") + faults);
    if (!router->start())
        return nullptr;
    return router;
}

QStringList KespCliTeamRolloutTest::rollout(const QString& report, const QStringList& more) const
{
    return QStringList{"rollout", profile_, "--units", units_, "--report", files_.path("benches/" + report), "--record",
                       uri_}
        + more;
}

QString KespCliTeamRolloutTest::events()
{
    return server_.sql(QString("team_%1").arg(databases_),
                       "SELECT serial_number || ' ' || result || ' ' || process FROM events ORDER BY id")
        .value_or("(the record could not be read)");
}

void KespCliTeamRolloutTest::twoBenchesConfigureEachRouterOnce()
{
    const QStringList serials{"RO0001", "RO0002", "RO0003"};
    // Each report its own: what a bench passed over gets no row in it.
    Bench one(benchFolder("one"), rollout("one.csv", {"--timeout", "5"}));
    Bench two(benchFolder("two"), rollout("two.csv", {"--timeout", "5"}));
    QTRY_VERIFY_WITH_TIMEOUT(one.said("waiting for the next router") && two.said("waiting for the next router"),
                             30000);
    // Each router answers its first read late, so that it is still under way while the
    // other bench hears it announce itself.
    for (int number = 1; number <= 3; ++number) {
        routers_.push_back(startRouter(number, {"--delay", "SGRQ:800"}));
        QVERIFY(routers_.back());
    }
    QCOMPARE(one.finish(60000), 0);
    QCOMPARE(two.finish(60000), 0);

    const QString bench = QRegularExpression::escape(RouterRecord::workstation());
    int takenLines = 0;
    QStringList byProcess;
    for (int i = 0; i < serials.size(); ++i) {
        const QString& serial = serials[i];
        // Connected once, written once, by one bench.
        QCOMPARE(routers_[i]->events("open").size(), 1);
        QCOMPARE(routers_[i]->events("recv", "SSCQ").size(), 1);
        QCOMPARE(routers_[i]->events("recv", "LCFG").size(), 1);
        const bool byOne = one.out().contains(serial + ": configured, 2 keys");
        QVERIFY2(byOne != two.out().contains(serial + ": configured, 2 keys"), qPrintable(one.out() + two.out()));
        Bench& taker = byOne ? one : two;
        Bench& other = byOne ? two : one;
        QCOMPARE(taker.linesAbout(serial).size(), 1);
        // The other says once who took it: at work on it still, or done with it.
        const QStringList told = other.linesAbout(serial);
        QCOMPARE(told.size(), 1);
        const QRegularExpression who(QString("^%1: (taken|configured) by %2 \\(process %3\\) at \\d\\d:\\d\\d:\\d\\d; "
                                             "not configured( again \\(--again takes it\\))?$")
                                         .arg(serial, bench)
                                         .arg(taker.id()));
        const QRegularExpressionMatch match = who.match(told.first());
        QVERIFY2(match.hasMatch(), qPrintable(told.first()));
        QCOMPARE(match.captured(1) == "taken", match.captured(2).isEmpty());
        takenLines += match.captured(1) == "taken";
        byProcess << QString("%1 configured %2").arg(serial).arg(taker.id());
        // No row of its own in the other's report.
        QFile report(files_.path(byOne ? "benches/two.csv" : "benches/one.csv"));
        QVERIFY(report.open(QIODevice::ReadOnly));
        QVERIFY(!report.readAll().contains(serial.toUtf8()));
    }
    // The routers announce together: whichever bench lost the first of them heard it
    // while it was under way.
    QVERIFY2(takenLines >= 1, qPrintable(one.out() + two.out()));
    // One event each in the team's record, by the bench that configured it.
    QStringList recorded = events().split('\n');
    recorded.sort();
    QCOMPARE(recorded, byProcess);
    for (Bench* bench : {&one, &two})
        QVERIFY2(withoutPassword(bench->out() + bench->err()), qPrintable(bench->err()));
    QCOMPARE(fileHoldingThePassword(), QString());
}

void KespCliTeamRolloutTest::resultsWaitWhileTheServerIsAwayAndGoInOrder()
{
    // RO0001 is being written when the server goes; its result waits, and so does the
    // refusal of RO0004, which is not in the table; RO0002 is not taken until a claim can
    // be made again.
    Bench bench(benchFolder("away"), rollout("away.csv", {"--count", "2"}));
    QTRY_VERIFY_WITH_TIMEOUT(bench.said("waiting for the next router"), 30000);
    routers_.push_back(startRouter(1, {"--delay", "SSCQ:2500"}));
    QVERIFY(routers_.back());
    QTRY_VERIFY_WITH_TIMEOUT(!routers_[0]->events("recv", "SSCQ").isEmpty(), 30000);
    QVERIFY2(server_.stop(), qPrintable(server_.why()));
    QVERIFY2(routers_[0]->events("send", "SSCS").isEmpty(), "the server took longer to stop than the write");
    QTRY_VERIFY_WITH_TIMEOUT(bench.out().contains("RO0001: configured, 2 keys"), 30000);
    routers_.push_back(startRouter(4));
    QVERIFY(routers_.back());
    QTRY_VERIFY_WITH_TIMEOUT(bench.out().contains("RO0004: skipped: not in the units table"), 30000);
    routers_.push_back(startRouter(2));
    QVERIFY(routers_.back());
    QTRY_VERIFY_WITH_TIMEOUT(bench.err().contains("no router is taken until a claim can be made"), 30000);
    QVERIFY(routers_[2]->events("open").isEmpty());

    QVERIFY2(server_.start(), qPrintable(server_.why()));
    QCOMPARE(bench.finish(60000), 0);
    QVERIFY2(bench.out().contains("RO0002: configured, 2 keys"), qPrintable(bench.out()));
    // Told once each way: the record gone, and back with what waited (the logs say it
    // too, after their category).
    const auto told = [&](const QString& pattern) {
        return bench.err().count(QRegularExpression("^" + pattern + "$", QRegularExpression::MultilineOption));
    };
    QCOMPARE(told("kesp-cli rollout: .*; results wait here until it answers"), 1);
    QCOMPARE(told("kesp-cli rollout: .*; no router is taken until a claim can be made"), 1);
    QCOMPARE(told("record postgresql://.* answers again; 2 waiting results sent"), 1);
    QCOMPARE(told("the record answers again; taking routers again"), 1);
    // Each once, in the order they happened, and the claims ended with their results.
    const QString process = QString::number(bench.id());
    QCOMPARE(events(), QString("RO0001 configured %1\nRO0004 skipped %1\nRO0002 configured %1").arg(process));
    QCOMPARE(*server_.sql(QString("team_%1").arg(databases_),
                          "SELECT string_agg(serial_number || ' ' || state, ',' ORDER BY serial_number) FROM claims"),
             QString("RO0001 configured,RO0002 configured"));
    QVERIFY2(withoutPassword(bench.out() + bench.err()), qPrintable(bench.err()));

    // A run that ends while a result still waits says how many and exits 1; the result
    // goes once the server answers.
    routers_.clear();
    Bench last(benchFolder("away"), rollout("last.csv", {"--count", "1"}));
    QTRY_VERIFY_WITH_TIMEOUT(last.said("waiting for the next router"), 30000);
    routers_.push_back(startRouter(3, {"--delay", "SSCQ:2500"}));
    QVERIFY(routers_.back());
    QTRY_VERIFY_WITH_TIMEOUT(!routers_.back()->events("recv", "SSCQ").isEmpty(), 30000);
    QVERIFY2(server_.stop(), qPrintable(server_.why()));
    QCOMPARE(last.finish(60000), 1);
    QVERIFY2(last.out().contains("RO0003: configured, 2 keys"), qPrintable(last.out()));
    // The count, and where they wait for (the logs aside).
    const QRegularExpression waiting("^kesp-cli rollout: 1 result waits for (postgresql://.*); kesp-cli record send sends it once it "
                                     "answers$",
                                     QRegularExpression::MultilineOption);
    QVERIFY2(last.err().contains(waiting), qPrintable(last.ownErr()));
    QVERIFY2(waiting.match(last.err()).captured(1).contains(":********@"), qPrintable(last.ownErr()));
    QVERIFY2(withoutPassword(last.out() + last.err()), qPrintable(last.err()));
    QVERIFY2(server_.start(), qPrintable(server_.why()));
    Bench send(benchFolder("away"), {"record", "send", "--record", uri_});
    QCOMPARE(send.finish(30000), 0);
    QVERIFY2(withoutPassword(send.out() + send.err()), qPrintable(send.err()));
    QCOMPARE(events(), QString("RO0001 configured %1\nRO0004 skipped %1\nRO0002 configured %1\nRO0003 configured %2")
                           .arg(process)
                           .arg(last.id()));
    QCOMPARE(fileHoldingThePassword(), QString());
}

void KespCliTeamRolloutTest::killedBenchsClaimIsTakenOverAfterItsTimeout()
{
    // A bench claims RO0005 and connects; the router is slow to answer, and the bench is
    // killed while it waits, the router reset with it.
    Bench killed(benchFolder("killed"), rollout("killed.csv"));
    QTRY_VERIFY_WITH_TIMEOUT(killed.said("waiting for the next router"), 30000);
    routers_.push_back(startRouter(5, {"--delay", "SGRQ:60000"}));
    QVERIFY(routers_.back());
    QTRY_VERIFY_WITH_TIMEOUT(!routers_.back()->events("recv", "SGRQ").isEmpty(), 30000);
    killed.kill();
    routers_.clear();
    routers_.push_back(startRouter(5));
    QVERIFY(routers_.back());

    // Another bench hears it while the vanished bench's claim holds, passes it over, and
    // takes it once the claim is older than its timeout (long enough for this bench to
    // start and hear the router before).
    Bench taker(benchFolder("taker"), rollout("taker.csv", {"--count", "1", "--claim-timeout", "4"}));
    const QString held = QString("RO0005: taken by %1 (process %2) at ").arg(RouterRecord::workstation()).arg(killed.id());
    // Said as it happens, not when the router is done.
    QTRY_VERIFY_WITH_TIMEOUT(taker.out().contains(held), 30000);
    QVERIFY2(!taker.out().contains("RO0005: configured"), qPrintable(taker.out()));
    QVERIFY2(taker.finish(60000) == 0, qPrintable(taker.out()));
    const QStringList told = taker.linesAbout("RO0005");
    QCOMPARE(told.size(), 2);
    QVERIFY2(told[0].startsWith(held), qPrintable(told[0]));
    QVERIFY2(told[1].startsWith("RO0005: configured, 2 keys"), qPrintable(told[1]));
    QCOMPARE(routers_.back()->events("recv", "SSCQ").size(), 1);
    QCOMPARE(events(), QString("RO0005 configured %1").arg(taker.id()));
    QCOMPARE(*server_.sql(QString("team_%1").arg(databases_), "SELECT state || ' ' || process FROM claims"),
             QString("configured %1").arg(taker.id()));
    QVERIFY2(withoutPassword(killed.out() + killed.err() + taker.out() + taker.err()), qPrintable(taker.err()));
    QCOMPARE(fileHoldingThePassword(), QString());
}

QString KespCliTeamRolloutTest::fileHoldingThePassword() const
{
    QStringList names{server_.logPath()};
    QDirIterator files(files_.path("benches"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        names << files.next();
    for (const QString& name : names) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return name + " (unreadable)";
        if (!withoutPassword(QString::fromLatin1(file.readAll())))
            return name;
    }
    return {};
}

QTEST_GUILESS_MAIN(KespCliTeamRolloutTest)
#include "KespCliTeamRolloutTest.moc"
