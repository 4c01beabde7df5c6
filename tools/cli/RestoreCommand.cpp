/*
 * Implements the restore command. It checks the serial number and --event and looks up the event
 * in the session's record before any router is connected. Then it reads the router and compares
 * what it holds with the event's user-set values, judging them as a WritePlan against its
 * firmware. It prints the differences and, once confirmed, writes them through
 * ConfigurationOutput, which records a Restore event. Every refusal before the write returns usage
 * status and changes nothing.
 */
#include "RestoreCommand.h"

#include "ConfigurationCommands.h"
#include "ConfigurationOutput.h"
#include "DeviceSession.h"
#include "ExitStatus.h"
#include "Say.h"

#include <model/ConfigurationFile.h>
#include <model/ConfigurationPayload.h>
#include <model/OutsideText.h>
#include <session/RouterRecord.h>

#include <QCommandLineParser>

int RestoreCommand::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOptions({{"event", "The event whose configuration is written back, as history lists it.", "ID"},
                       {"show-secrets", "Print differing secrets instead of ********."}});
    parser.addPositionalArgument("SERIAL", "The router's serial number; only this router is connected.");
    DeviceSession session;
    int exitStatus = 0;
    // Fills the session from the common options and sets exitStatus when the command must end. The
    // last text is the help for the yes option read below.
    if (!ConfigurationCommands::parse(parser, arguments,
                                      "Brings a router back to the configuration an event of the record kept (kesp-cli\n"
                                      "history SERIAL lists them): prints each key that differs as key: now -> then,\n"
                                      "writes those pairs (what follows from them too) after a question, reads the\n"
                                      "configuration back and records the restore. Secrets are not recorded and\n"
                                      "stay as the router holds them.",
                                      session, exitStatus, "Restore without a question."))
        return exitStatus;
    if (parser.positionalArguments().size() != 1 || !parser.isSet("event")) {
        Say::problem("give the router's serial number and --event ID (try --help)");
        return ExitStatus::usage;
    }
    const QString serial = parser.positionalArguments().first();
    bool ok = false;
    // toLongLong refuses text that is not a number. A number of 0 or below, such as "0" or "-3",
    // is refused too.
    const qint64 id = parser.value("event").toLongLong(&ok);
    if (!ok || id <= 0) {
        Say::problem("--event takes the number of an event, as history lists it");
        return ExitStatus::usage;
    }
    // There is no record with --no-record, or when the session went on without one after a
    // problem.
    RouterRecord* record = session.recorder() ? session.recorder()->record() : nullptr;
    if (!record) {
        Say::problem("restore reads the configuration from the record; there is none to read");
        return ExitStatus::usage;
    }
    // The event is judged before a router is connected.
    const auto event = record->event(id);
    if (!event) {
        Say::problem(record->problem().isEmpty()
                         ? QString("%1 holds no event %2").arg(record->location().display()).arg(id)
                         : record->problem().text());
        return ExitStatus::usage;
    }
    // The serial number must match the event exactly, so one router's configuration is never
    // written to another.
    if (event->serialNumber != serial) {
        Say::problem(QString("event %1 is of router %2, not of %3")
                         .arg(id)
                         .arg(OutsideText::visible(event->serialNumber), OutsideText::visible(serial)));
        return ExitStatus::usage;
    }
    if (!event->configuration()) {
        Say::problem(QString("event %1 recorded no configuration").arg(id));
        return ExitStatus::usage;
    }
    // What a user sets goes back; the record keeps no secret, so none is touched.
    const ConfigurationMap wanted = ConfigurationFile::userSet(*event->configuration());
    const bool showSecrets = parser.isSet("show-secrets");
    const bool yes = parser.isSet("yes");
    session.setSerial(serial);

    return session.runConnected([&] {
        // A failed read has already been said by the session; it ends with connectionFailed.
        const auto read = session.readConfiguration();
        if (!read)
            return ExitStatus::connectionFailed;
        // Judged as apply judges a file: the rules and the address plan against what the
        // router holds now, with its firmware.
        const WritePlan plan = WritePlan::prepare(read->map, ConfigurationPayload::changes(read->map, wanted),
                                                  session.device().firmwareRevision);
        if (!plan.isSound()) {
            Say::problem(OutsideText::visible(plan.ruleBreak().text()) + "; nothing was changed");
            return ExitStatus::usage;
        }
        // An empty plan means the router already matches, so nothing is asked and the status is 0.
        if (plan.isEmpty()) {
            Say::line(QString("nothing to restore: the router holds event %1's configuration").arg(id));
            return ExitStatus::success;
        }
        ConfigurationOutput::printDifferences(plan, read->map, showSecrets);
        // The differences are flushed so they are on screen before the question is asked.
        std::fflush(stdout);
        switch (Say::confirm(QString("Write these values back to %1?").arg(OutsideText::visible(serial)), yes,
                             "restore without a question")) {
        case Say::Answer::Yes:
            break;
        case Say::Answer::No:
            return ExitStatus::success;
        // When no answer can be had, nothing is written and the command ends with usage status.
        case Say::Answer::CannotAsk:
            return ExitStatus::usage;
        }
        // Writes the plan, reads the configuration back and records a Restore event; its exit
        // status is the command's.
        return ConfigurationOutput::writeAndConfirm(session, plan, showSecrets, RecordEvent::Action::Restore);
    });
}
