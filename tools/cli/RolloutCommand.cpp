/*
 * Runs a roll-out. The options, the claim timeout, the profile, the units table and the report are
 * all judged before the record is opened and before any router is heard. A RolloutRun then drives
 * the session's RouterWorkflow one router at a time, and its signals become lines on stdout and
 * problems on stderr. session.waitFor holds the event loop until the workflow is idle and the run
 * has stopped taking routers or the quiet time has passed. Ctrl-C first stops taking and then
 * interrupts. The exit status then checks, in order, waiting outbox results, a failed report
 * write, no router heard, and failed or refused routers.
 */
#include "RolloutCommand.h"

#include "CommandLine.h"
#include "DeviceSession.h"
#include "ExitStatus.h"
#include "InterruptWatcher.h"
#include "Say.h"

#include <model/ConfigurationFile.h>
#include <model/OutsideText.h>
#include <model/RolloutReport.h>
#include <model/UnitsTable.h>
#include <session/Rollout.h>
#include <session/RolloutRun.h>

#include <QCommandLineParser>
#include <QDeadlineTimer>

#include <cstdio>
#include <optional>

namespace {

using Result = RolloutReport::Result;
using State = RouterWorkflow::State;

// Everything from outside is read and judged before a router is heard; nothing when a
// file is refused, after saying why.
std::optional<Rollout> readFiles(const QCommandLineParser& parser)
{
    // The caller has already checked that there is exactly one positional argument, so first() is
    // safe to call.
    const QString profileName = parser.positionalArguments().first();
    ConfigurationFile::Refusal profileRefusal;
    auto profile = ConfigurationFile::load(profileName, profileRefusal);
    if (!profile) {
        Say::problem(QString("%1: %2; nothing was changed")
                         .arg(OutsideText::visible(profileName), ConfigurationFile::text(profileRefusal)));
        return std::nullopt;
    }
    std::optional<UnitsTable> units;
    if (parser.isSet("units")) {
        UnitsTable::Refusal unitsRefusal;
        // The units table is loaded against the profile's configuration, so its keys are judged
        // against what the profile holds.
        units = UnitsTable::load(parser.value("units"), profile->configuration, unitsRefusal);
        if (!units) {
            Say::problem(QString("%1: %2; nothing was changed")
                             .arg(OutsideText::visible(parser.value("units")), UnitsTable::text(unitsRefusal)));
            return std::nullopt;
        }
    }
    RolloutReport report;
    RolloutReport::Refusal reportRefusal;
    RolloutReport::NewFile newReport;
    // The separator and byte order mark are used only when the report is created here; an existing
    // report is continued as it is.
    if (units)
        newReport.separator = units->separator();
    newReport.byteOrderMark = parser.isSet("excel");
    if (!report.open(parser.value("report"), reportRefusal, newReport)) {
        Say::problem(RolloutReport::text(reportRefusal) + "; nothing was changed");
        return std::nullopt;
    }
    // The profile, units and report are moved into the Rollout, which owns them from here.
    return Rollout(std::move(*profile), std::move(units), std::move(report), parser.isSet("again"));
}

} // namespace

int RolloutCommand::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOptions({
        {"report", "Record each router in this CSV file (created when new; a report of an "
                   "earlier roll-out is continued and its done routers skipped).", "CSV"},
        {"units", "Each router's own values: CSV with serialNumber and then configuration "
                  "keys; routers not in it are not configured. A new report takes its separator.", "CSV"},
        {"excel", "Begin a new report with a UTF-8 byte order mark, without which Excel reads it in "
                  "its own code page (a report that exists is continued as it is)."},
        {"count", "End after N routers.", "N"},
        {"again", "Also configure routers the report names as configured or unchanged."},
    });
    // The option flags choose which of the session's common options a roll-out offers. The two
    // texts are the help for --yes and --timeout.
    DeviceSession::addOptions(
        parser, DeviceSession::Timeout | DeviceSession::AnswerTimeout | DeviceSession::Fingerprint | DeviceSession::Port
            | DeviceSession::Yes | DeviceSession::Record,
        "Take routers whose firmware is not an official release, and routers of another model than the profile's.",
        "End after SECONDS without a new router (default: listen until Ctrl-C).");
    RecordOption::addClaimTimeout(parser);
    parser.addPositionalArgument("PROFILE", "A configuration file saved by get --file or by the window: what every "
                                            "router gets.");
    int exitStatus = 0;
    if (!CommandLine::parse(
            parser, arguments,
            "Configures routers one after another as each announces itself: the profile's values and\n"
            "its own from --units, written where they differ and read back; then its status is read,\n"
            "its configuration ended (LCFG), and a row goes to the report. Everything is checked\n"
            "before the first router is heard. Without --timeout it listens until Ctrl-C, which ends\n"
            "after the current router (a second one at once, still ending its configuration).",
            "Exit status: 0 every router configured or unchanged, 1 one failed or was refused,\n"
            "2 bad input, 3 no router heard.",
            exitStatus))
        return exitStatus;
    // Read right after parsing; without --claim-timeout the default is returned.
    const auto claimTimeout = RecordOption::claimTimeout(parser);
    if (!claimTimeout)
        return ExitStatus::usage;
    // Everything from outside is judged before the record is opened (and created).
    if (parser.positionalArguments().size() != 1) {
        Say::problem("give one profile (try --help)");
        return ExitStatus::usage;
    }
    if (!parser.isSet("report")) {
        Say::problem("give the report file with --report CSV");
        return ExitStatus::usage;
    }
    std::optional<Rollout> rollout = readFiles(parser);
    if (!rollout)
        return ExitStatus::usage;
    // A roll-out's record is its job: one that cannot be used ends it before a router
    // is heard.
    DeviceSession session;
    // With Need::Required, a record that cannot be used ends the roll-out here with the status the
    // session keeps.
    if (!session.readOptions(parser, RecordOption::Need::Required))
        return session.optionsExitStatus();
    if (!parser.isSet("timeout"))
        session.listenWithoutTimeout();
    int count = 0;
    if (parser.isSet("count")) {
        bool ok = false;
        // 0 stands for no limit, so --count must be 1 or more; "0" or "abc" is refused.
        count = parser.value("count").toInt(&ok);
        if (!ok || count < 1) {
            Say::problem("--count takes a number of routers, 1 or more");
            return ExitStatus::usage;
        }
    }
    RouterWorkflow& workflow = session.workflow();
    // The run reads each router as it connects.
    workflow.setReadOnConnect(true);
    RolloutRun::Options options;
    // --yes also lets routers of another model than the profile's be taken.
    options.takeOtherModels = session.yes();
    options.yesHint = true;
    options.claimTimeout = *claimTimeout;
    options.again = parser.isSet("again");
    RolloutRun run(workflow, *rollout, options);
    bool reportWritten = true;
    // Each outcome line is printed and flushed at once. With --count 3, the third router taken
    // makes the run stop taking, so no fourth router is started.
    QObject::connect(&run, &RolloutRun::finished, &run, [&](const RolloutOutcome& outcome) {
        std::printf("%s\n", qPrintable(outcome.line()));
        std::fflush(stdout);
        if (count > 0 && rollout->taken() >= count)
            run.stopTaking();
    });
    // A report row that could not be written still lets the roll-out go on, but the command ends
    // with status 1.
    QObject::connect(&run, &RolloutRun::reportFailed, &run, [&](const RolloutReport::Refusal& refusal) {
        Say::problem(RolloutReport::text(refusal));
        reportWritten = false;
    });
    // At once, as each router's line: a bench's output read through a pipe (tee, a log)
    // would otherwise hold it back until the next router is done.
    QObject::connect(&run, &RolloutRun::claimedElsewhere, &run, [](const RecordClaim& claim) {
        std::printf("%s\n", qPrintable(claim.text()));
        std::fflush(stdout);
    });
    QObject::connect(&run, &RolloutRun::claimsStopped, &run, [](const RecordProblem& problem) {
        Say::problem(problem.text() + "; no router is taken until a claim can be made");
    });
    QObject::connect(&run, &RolloutRun::claimsResumed, &run,
                     [] { Say::line("the record answers again; taking routers again"); });
    QObject::connect(&run, &RolloutRun::passedOver, &run, [](const DeviceIdentity& device) {
        Say::line(QString("%1: done in an earlier run of this report; skipped (--again takes it)")
                      .arg(OutsideText::visible(device.serialNumber)));
    });
    // Prompts again whenever listening resumes while routers are still taken, and shows the peer
    // certificate's fingerprint when a router is being read.
    QObject::connect(&workflow, &RouterWorkflow::stateChanged, &run, [&](State state) {
        if (state == State::Listening && run.taking())
            Say::line("waiting for the next router: press its configuration button");
        if (state == State::Reading)
            Say::line(QString("connected; router certificate SHA-256 %1").arg(workflow.peerCertificateFingerprint()));
    });

    InterruptWatcher interrupts;
    int interruptCount = 0;
    QObject::connect(&interrupts, &InterruptWatcher::interruptRequested, &session, [&] {
        // The first Ctrl-C lets the current router finish; a second one, or one while
        // listening, ends at once (the configuration is still ended).
        if (++interruptCount == 1 && run.busy()) {
            Say::problem("ending after this router (Ctrl-C again to end now)");
            run.stopTaking();
            return;
        }
        run.interrupt();
    });

    // Listens until told to end, or --timeout passes without a new router.
    Say::line("waiting for the next router: press its configuration button");
    workflow.listen();
    // The quiet time starts with the session's timeout and is restarted below while a router is
    // handled.
    QDeadlineTimer quiet(session.timeoutMs());
    session.waitFor(
        [&] {
            // While the run is busy the deadline keeps being restarted, so --timeout counts from
            // the last router handled, not from the start.
            if (run.busy())
                quiet.setRemainingTime(session.timeoutMs());
            const bool idle = workflow.state() == State::Listening || workflow.state() == State::Idle;
            // Waiting ends only when the workflow is listening or idle and either the run stopped
            // taking (--count reached, Ctrl-C) or the quiet time expired.
            return idle && (!run.taking() || quiet.hasExpired());
        },
        -1);
    // A second Ctrl-C ends the waits at once; the router's configuration is still ended.
    session.leave();

    const QString summary = rollout->summary();
    // An empty summary becomes "no router configured" when a router was heard, and "no router
    // heard" otherwise.
    Say::line(!summary.isEmpty() ? summary : run.heardAny() ? QString("no router configured") : QString("no router heard"));
    // What the server could not take waits here; the roll-out is not done before it is sent.
    const int waiting = session.recorder() ? session.recorder()->waiting() : 0;
    if (waiting > 0) {
        Say::problem(QString("%1 %2 for %3; kesp-cli record send sends %4 once it answers")
                         .arg(waiting)
                         .arg(waiting == 1 ? "result waits" : "results wait", session.recorder()->location().display(),
                              waiting == 1 ? "it" : "them"));
        return ExitStatus::connectionFailed;
    }
    // A failed report row gives status 1 before no-router or per-router results are weighed.
    if (!reportWritten)
        return ExitStatus::connectionFailed;
    if (!run.heardAny())
        return ExitStatus::noDevice;
    // Any failed or refused router gives status 1; only configured and unchanged routers give 0.
    return rollout->count(Result::Failed) + rollout->count(Result::Refused) > 0 ? ExitStatus::connectionFailed
                                                                                : ExitStatus::success;
}
