// kesp-cli rollout with several routers announcing at the same time, each from an
// address of its own: each is taken once, one after another. The test and what it
// starts run in a network namespace of their own, where the routers' addresses can be
// added to the loopback interface and the device port is free.
#include "CliTestSupport.h"
#include "OwnNetworkNamespace.h"
#include "SimulatorProcess.h"

#include <QProcess>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

const QString namespaceProblem = enterOwnNetworkNamespace();

} // namespace

class KespCliRolloutTogetherTest : public QObject
{
    Q_OBJECT

private:
    CliTestFiles files;

private slots:
    void routersAnnouncingTogetherAreTakenEachOnce();
};

void KespCliRolloutTogetherTest::routersAnnouncingTogetherAreTakenEachOnce()
{
    if (!namespaceProblem.isEmpty())
        QSKIP(qPrintable("needs a network namespace of its own: " + namespaceProblem));
    const QStringList serials{"RO0001", "RO0002", "RO0003"};
    std::vector<std::unique_ptr<SimulatorProcess>> routers;
    for (int i = 0; i < serials.size(); ++i) {
        const QString address = QString("fd00::%1").arg(i + 1);
        QCOMPARE(QProcess::execute("ip", {"-6", "addr", "add", address + "/128", "dev", "lo"}), 0);
        routers.push_back(std::make_unique<SimulatorProcess>(
            QStringList{"--listen", address, "--announce-to", "::1", "--serial", serials[i]}
            + announcing(5554, "2.0.0")));
        QVERIFY(routers.back()->start());
    }
    const QString profile = files.write("profile.json", R"({"format": "kesp-rovured-configuration",
        "formatVersion": 1, "configuration": {"dhcp.lan.limit": "100"}})");
    const QString units = files.write("units.csv", "serialNumber,wireless.radio0_ap.ssid\nRO0001,Eins\nRO0002,Zwei\n"
                                                   "RO0003,Drei\n");
    const QString report = files.path("report.csv");

    // Longer than a router takes: a router taken twice would show within it.
    const Run run = runCli({"rollout", profile, "--units", units, "--report", report, "--timeout", "3"}, 60000);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(lastLine(run.err), QString("3 configured"));
    for (int i = 0; i < serials.size(); ++i) {
        const SimulatorProcess& router = *routers[i];
        QVERIFY2(run.out.contains(serials[i] + ": configured, 2 keys"), qPrintable(run.out));
        QCOMPARE(router.events("open").size(), 1);
        QCOMPARE(router.events("recv", "SSCQ").size(), 1);
        QVERIFY(router.events("recv", "SSCQ").first().value("payload").toString().contains("ssid="));
        QCOMPARE(router.events("recv", "LCFG").size(), 1);
    }
}

QTEST_GUILESS_MAIN(KespCliRolloutTogetherTest)
#include "KespCliRolloutTogetherTest.moc"
