#include "RolloutCommand.h"

#include "ConfigurationCommands.h"
#include "DeviceSession.h"
#include "ExitStatus.h"
#include "InterruptWatcher.h"
#include "Say.h"

#include <model/ConfigurationFile.h>
#include <model/ConfigurationPayload.h>
#include <model/ConfigurationRules.h>
#include <model/FirmwareAdmission.h>
#include <model/OutsideText.h>
#include <model/RolloutReport.h>
#include <model/StatusTexts.h>
#include <model/UnitsTable.h>
#include <model/WritePlan.h>
#include <session/Rollout.h>

#include <QCommandLineParser>

#include <cstdio>
#include <optional>

namespace {

using Result = RolloutReport::Result;

// What --yes would have taken is said where the reason is.
QString withYes(const QString& reason)
{
    return reason + QStringLiteral(" (--yes takes it)");
}

// One router from its configuration read to its status read: the row it leaves in the
// report. The configuration is ended by the caller.
RolloutReport::Row configure(DeviceSession& session, const Rollout& rollout, bool yes)
{
    const DeviceIdentity& device = session.device();
    RolloutReport::Row row = Rollout::rowFor(device, Result::Failed);
    const auto failed = [&](const QString& why) {
        row.result = Result::Failed;
        row.reason = why;
        return row;
    };
    const auto lost = [&] {
        const QString why = session.takeFailure();
        return failed(why.isEmpty() ? QString("the connection to the router was lost") : why);
    };

    auto before = session.readConfiguration();
    if (!before)
        return lost();
    if (before->status != 0)
        return failed(QString("the router answered the configuration read with status %1").arg(before->status));
    if (!rollout.fits(device) && !yes) {
        row.result = Result::Refused;
        row.reason = withYes(rollout.modelMismatchReason(device));
        return row;
    }
    const WritePlan write =
        rollout.prepare(ConfigurationPayload::parse(before->payload, ConfigurationRules::isKey), device);
    if (!write.isSound())
        return failed(Rollout::unsoundPlanReason(write));

    QString readBack = before->payload;
    if (!write.isEmpty()) {
        const auto written = session.write(write.payload());
        if (!written)
            return lost();
        if (written->status != 0)
            return failed(QString("the router answered the write with status %1").arg(written->status));
        auto after = session.readConfiguration();
        if (!after)
            return lost();
        if (after->status != 0)
            return failed(QString("the router answered the read-back with status %1").arg(after->status));
        row.keysWritten = write.differences().keys();
        const QStringList notTaken =
            Rollout::notTaken(write, ConfigurationPayload::parse(after->payload, ConfigurationRules::isKey));
        if (!notTaken.isEmpty())
            return failed(Rollout::notTakenReason(notTaken));
        readBack = std::move(after->payload);
    }
    row.configurationSha256 = RolloutReport::digest(readBack);

    const auto status = session.readStatus();
    if (!status)
        return lost();
    if (const auto rssi = StatusTexts::signalReading(ConfigurationPayload::parse(status->payload)))
        row.rssi = QString::number(*rssi);
    row.result = write.isEmpty() ? Result::Unchanged : Result::Configured;
    return row;
}

// "RO0001: configured, 3 keys, -71 dBm" and the like.
QString summaryLine(const RolloutReport::Row& row)
{
    QString line = OutsideText::visible(row.serialNumber) + QString(": ") + RolloutReport::resultName(row.result);
    if (row.result == Result::Configured)
        line += QString(", %1 %2").arg(row.keysWritten.size()).arg(row.keysWritten.size() == 1 ? "key" : "keys");
    if (row.result == Result::Configured || row.result == Result::Unchanged)
        line += row.rssi.isEmpty() ? QString(", no signal") : QString(", %1 dBm").arg(row.rssi);
    else if (!row.reason.isEmpty())
        line += QString(": ") + row.reason;
    return line;
}

} // namespace

int RolloutCommand::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOptions({
        {"report", "Record each router in this CSV file (created when new; a report of an "
                   "earlier roll-out is continued and its done routers skipped).", "CSV"},
        {"units", "Each router's own values: CSV with serialNumber and then configuration "
                  "keys; routers not in it are not configured.", "CSV"},
        {"count", "End after N routers.", "N"},
        {"again", "Also configure routers the report names as configured or unchanged."},
    });
    parser.addPositionalArgument("PROFILE", "A configuration file saved by get --file or by the window: what every "
                                            "router gets.");
    DeviceSession session;
    int exitStatus = 0;
    const char* description =
        "Configures routers one after another as each announces itself: the profile's values and\n"
        "its own from --units, written where they differ and read back; then its status is read,\n"
        "its configuration ended (LCFG), and a row goes to the report. Everything is checked\n"
        "before the first router is heard. Without --timeout it listens until Ctrl-C, which ends\n"
        "after the current router (a second one at once, still ending its configuration).\n"
        "A roll-out's exit status: 0 every router configured or unchanged, 1 one failed or was\n"
        "refused, 2 bad input, 3 no router heard.";
    if (!ConfigurationCommands::parse(parser, arguments, "rollout", description, session, exitStatus))
        return exitStatus;
    if (parser.isSet("device") || parser.isSet("serial")) {
        say("kesp-cli rollout: takes the routers as they announce themselves; --device and --serial do not apply");
        return ExitStatus::usage;
    }
    if (parser.positionalArguments().size() != 1) {
        say("kesp-cli rollout: give one profile (try --help)");
        return ExitStatus::usage;
    }
    if (!parser.isSet("report")) {
        say("kesp-cli rollout: give the report file with --report CSV");
        return ExitStatus::usage;
    }
    int count = 0;
    if (parser.isSet("count")) {
        bool ok = false;
        count = parser.value("count").toInt(&ok);
        if (!ok || count < 1) {
            say("kesp-cli rollout: --count takes a number of routers, 1 or more");
            return ExitStatus::usage;
        }
    }
    if (!parser.isSet("timeout"))
        session.listenWithoutTimeout();

    // Everything from outside is read and judged before a router is heard.
    const QString profileName = parser.positionalArguments().first();
    ConfigurationFile::Refusal profileRefusal;
    auto profile = ConfigurationFile::load(profileName, profileRefusal);
    if (!profile) {
        say(QString("kesp-cli rollout: %1: %2; nothing was changed")
                .arg(OutsideText::visible(profileName), ConfigurationFile::describe(profileRefusal)));
        return ExitStatus::usage;
    }
    std::optional<UnitsTable> units;
    if (parser.isSet("units")) {
        UnitsTable::Refusal unitsRefusal;
        units = UnitsTable::load(parser.value("units"), profile->configuration, unitsRefusal);
        if (!units) {
            say(QString("kesp-cli rollout: %1: %2; nothing was changed")
                    .arg(OutsideText::visible(parser.value("units")), UnitsTable::describe(unitsRefusal)));
            return ExitStatus::usage;
        }
    }
    RolloutReport report;
    QString why;
    if (!report.open(parser.value("report"), why)) {
        say(QString("kesp-cli rollout: %1; nothing was changed").arg(why));
        return ExitStatus::usage;
    }
    Rollout rollout(std::move(*profile), std::move(units), std::move(report), parser.isSet("again"));

    bool reportWritten = true;
    const auto record = [&](const RolloutReport::Row& row, bool settled) {
        std::printf("%s\n", qPrintable(summaryLine(row)));
        std::fflush(stdout);
        QString problem;
        if (!rollout.record(row, settled, problem)) {
            say(QString("kesp-cli rollout: %1").arg(problem));
            reportWritten = false;
        }
        return reportWritten;
    };

    // Routers that are not to be taken are passed over, each told once.
    bool heardAny = false;
    session.setWanted([&](const DeviceIdentity& device) {
        heardAny = true;
        bool firstTime = false;
        switch (rollout.take(device, firstTime)) {
        case Rollout::Take::Yes:
            return true;
        case Rollout::Take::DoneEarlier:
            if (firstTime)
                say(QString("%1: done in an earlier run of this report; skipped (--again takes it)")
                        .arg(OutsideText::visible(device.serialNumber)));
            break;
        case Rollout::Take::NotInTable:
            if (firstTime && !record(Rollout::rowFor(device, Result::Skipped, Rollout::notInTableReason()), false))
                session.interrupt();
            break;
        case Rollout::Take::TakenAlready:
            break;
        }
        return false;
    });

    InterruptWatcher interrupts;
    int interruptCount = 0;
    QObject::connect(&interrupts, &InterruptWatcher::interruptRequested, &session, [&] {
        // The first Ctrl-C lets the current router finish; a second one, or one while
        // listening, ends the waits at once (the configuration is still ended).
        if (++interruptCount == 1 && session.connected())
            say("kesp-cli rollout: ending after this router (Ctrl-C again to end now)");
        else
            session.interrupt();
    });

    while (reportWritten && interruptCount == 0 && (count == 0 || rollout.taken() < count)) {
        say("waiting for the next router: press its configuration button");
        const int opened = session.open(DeviceSession::NoneHeard::Quiet);
        if (opened == ExitStatus::noDevice)
            break;
        if (opened == ExitStatus::deviceRefused) {
            const DeviceIdentity& device = session.refusedDevice();
            const FirmwareAdmission::Verdict verdict = session.refusedVerdict();
            const QString reason = Rollout::refusalReason(verdict, device.firmwareRevision);
            record(Rollout::rowFor(device, Result::Refused,
                                   verdict == FirmwareAdmission::Verdict::TooNew ? reason : withYes(reason)),
                   true);
            continue;
        }
        const DeviceIdentity device = session.device();
        if (opened != ExitStatus::success) {
            const QString failure = session.takeFailure();
            record(Rollout::rowFor(device, Result::Failed,
                                   failure.isEmpty() ? QString("the connection to the router failed") : failure),
                   false);
            continue;
        }
        RolloutReport::Row row = configure(session, rollout, session.yes());
        if (session.interrupted() && row.result == Result::Failed)
            row.reason = QString("interrupted (Ctrl-C)");
        // A router whose link held was answered for: taking it again changes nothing.
        // One that dropped mid-way is taken again when it announces itself again.
        const bool settled = session.connected();
        session.leave();
        record(row, settled);
    }

    const QString summary = rollout.summary();
    say(!summary.isEmpty() ? summary : heardAny ? QString("no router configured") : QString("no router heard"));
    if (!reportWritten)
        return ExitStatus::connectionFailed;
    if (!heardAny)
        return ExitStatus::noDevice;
    return rollout.count(Result::Failed) + rollout.count(Result::Refused) > 0 ? ExitStatus::connectionFailed
                                                                              : ExitStatus::success;
}
