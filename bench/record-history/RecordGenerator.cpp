// Fills a record with made-up events, to measure what reading a record a few years old
// costs: record-generator [--events N] [--routers N] FILE (default 100,000 events on 2,000
// routers). FILE must not exist yet. Each event looks like one a roll-out or a technician
// leaves: a configuration of every key with its default read before, most of them a write
// and the configuration read after, a few failures.

#include <model/ConfigurationRules.h>
#include <model/RolloutReport.h>
#include <session/RecordLocation.h>
#include <session/RouterRecord.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QFileInfo>

#include <cstdio>
#include <random>

namespace {

// Appending in one transaction per thousand events takes a few seconds; one each, as the
// workflow records, would take minutes and measure nothing more of reading.
constexpr int batch = 1000;

ConfigurationMap defaults()
{
    ConfigurationMap configuration;
    for (const ConfigurationRules::Rule& rule : ConfigurationRules::rules()) {
        if (rule.defaultValue && rule.editable && !rule.secret)
            configuration.insert(QString::fromLatin1(rule.key), QString::fromLatin1(rule.defaultValue));
    }
    return configuration;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kesp.*.info=false"));
    QStringList arguments = application.arguments();
    arguments.removeFirst();
    int events = 100000;
    int routers = 2000;
    QString file;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == "--events" && i + 1 < arguments.size())
            events = arguments[++i].toInt();
        else if (argument == "--routers" && i + 1 < arguments.size())
            routers = arguments[++i].toInt();
        else
            file = argument;
    }
    if (file.isEmpty() || events < 1 || routers < 1 || QFileInfo::exists(file)) {
        std::fprintf(stderr, "usage: record-generator [--events N] [--routers N] FILE (a file that does not exist)\n");
        return 2;
    }
    RecordProblem problem;
    const auto record = RouterRecord::open(RecordLocation::file(file), RouterRecord::Access::Write, problem);
    if (!record) {
        std::fprintf(stderr, "record-generator: %s\n", qPrintable(problem.text()));
        return 1;
    }

    std::mt19937 random(20261216);
    const ConfigurationMap base = defaults();
    // Two years of work, oldest first.
    QDateTime time = QDateTime::currentDateTimeUtc().addDays(-730);
    const qint64 step = 730LL * 24 * 3600 * 1000 / events;
    std::vector<RecordEvent> pending;
    for (int i = 0; i < events; ++i) {
        RecordEvent event;
        time = time.addMSecs(step);
        event.time = time;
        const int router = int(random() % unsigned(routers));
        event.serialNumber = QStringLiteral("RO%1").arg(router, 6, 10, QLatin1Char('0'));
        event.model = QStringLiteral("KESP-Rovured-M");
        event.firmwareRevision = QStringLiteral("2.0.%1").arg(random() % 3);
        event.workstation = QStringLiteral("bench-%1").arg(random() % 4 + 1);
        event.process = 1000 + i / 250;
        event.program = QStringLiteral("kesp-cli");
        const unsigned kind = random() % 10;
        event.action = kind < 6 ? RecordEvent::Action::Rollout : kind < 9 ? RecordEvent::Action::Write
                                                                          : RecordEvent::Action::Read;
        event.command = event.action == RecordEvent::Action::Rollout ? QStringLiteral("rollout")
                        : event.action == RecordEvent::Action::Write ? QStringLiteral("apply")
                                                                     : QStringLiteral("get");
        ConfigurationMap before = base;
        before.insert(QStringLiteral("network.lan.ipaddr"), QStringLiteral("192.168.1.1"));
        event.before = before;
        if (event.action == RecordEvent::Action::Read) {
            event.result = RecordEvent::Result::Unchanged;
        } else if (random() % 20 == 0) {
            event.result = RecordEvent::Result::Failed;
            event.reason = QStringLiteral("the router did not answer the write within 60 s");
        } else {
            ConfigurationMap after = before;
            after.insert(QStringLiteral("network.lan.ipaddr"), QStringLiteral("10.%1.%2.1").arg(router / 250).arg(router % 250));
            after.insert(QStringLiteral("dhcp.lan.start"), QStringLiteral("20"));
            event.after = after;
            event.result = RecordEvent::Result::Configured;
            event.keysWritten = QStringList{QStringLiteral("dhcp.lan.start"), QStringLiteral("network.lan.ipaddr")};
            event.rssi = QString::number(-60 - int(random() % 40));
            QString payload;
            for (auto pair = after.cbegin(); pair != after.cend(); ++pair)
                payload += pair.key() + QLatin1Char('=') + pair.value() + QLatin1Char('\n');
            event.configurationSha256 = RolloutReport::digest(payload);
        }
        pending.push_back(std::move(event));
        if (int(pending.size()) == batch || i + 1 == events) {
            if (!record->appendAll(pending)) {
                std::fprintf(stderr, "record-generator: %s\n", qPrintable(record->problem().text()));
                return 1;
            }
            pending.clear();
        }
    }
    std::printf("record-generator: %d events on %d routers in %s\n", events, routers, qPrintable(file));
    return 0;
}
