/*
 * Records what happens to a router through the Recorder and keeps its certificate fingerprint in
 * the router record. newEvent fills an event from device_, program_, command_ and lastRssi_;
 * recordRead, recordApplied and recordFailure build on it, and each hands its event to
 * recordEvent, which reports a failing record once per kind of problem. certificateApproved judges
 * a connecting router's fingerprint and leaves connectingFingerprint_ and rememberConnecting_ for
 * noteConnectedRouter to use once the router is connected, or certificateChange_ when it refuses.
 * acceptCertificate stores a new fingerprint and clears the pause after a failure.
 */
#include "RouterWorkflow.h"

#include "Recorder.h"
#include "SessionLog.h"
#include "RouterRecord.h"

#include <model/RolloutReport.h>

// What the workflow records of each router, and the certificate it remembers of it.

void RouterWorkflow::setRecorder(Recorder* recorder, const QString& program, const QString& command)
{
    recorder_ = recorder;
    program_ = program;
    command_ = command;
    // Clearing what was told lets a new recorder's first failure be reported even when it is of
    // the same kind as the old one's.
    toldRecordProblem_ = {};
}

RecordEvent RouterWorkflow::newEvent(RecordEvent::Action action) const
{
    RecordEvent event;
    event.action = action;
    event.serialNumber = device_.serialNumber;
    event.model = device_.model;
    event.firmwareRevision = device_.firmwareRevision;
    event.program = program_;
    event.command = command_;
    // Result, reason and configurations are left for the caller to fill in.
    event.rssi = lastRssi_;
    return event;
}

bool RouterWorkflow::recordEvent(RecordEvent& event, bool finishesClaim)
{
    if (!recorder_)
        return false;
    // finishesClaim picks Recorder::finish over append; any delivery other than NotRecorded counts
    // as taken.
    const Recorder::Delivery delivery = finishesClaim ? recorder_->finish(event) : recorder_->append(event);
    if (delivery != Recorder::Delivery::NotRecorded) {
        // A taken event clears what was told, so a later failure is told again even when it is of
        // the same kind.
        toldRecordProblem_ = {};
        return true;
    }
    // Told once: a record that cannot be written stays so for a while.
    const RecordProblem& problem = recorder_->problem();
    // Every failure is logged, whether or not the signal follows.
    qCWarning(lcSession).noquote() << problem.text(RecordProblem::Consequence::GoingOn);
    // Compared by kind only: two failed appends of the same kind in a row give two warnings but
    // one recordFailed.
    if (problem.kind() != toldRecordProblem_.kind()) {
        toldRecordProblem_ = problem;
        emit recordFailed(problem);
    }
    return false;
}

RecordEvent::Action RouterWorkflow::currentAction() const
{
    // The state at the moment of failure picks the action: a write as writeAction_ (a write or a
    // restore), an upload as FirmwareUpload, and everything else, connecting or leaving included,
    // as a read.
    switch (state_) {
    case State::Writing:
        return writeAction_;
    case State::Uploading:
        return RecordEvent::Action::FirmwareUpload;
    default:
        return RecordEvent::Action::Read;
    }
}

void RouterWorkflow::recordFailure(RecordEvent::Result result, const QString& reason)
{
    // A router known by neither serial number nor address is not recorded.
    if (!recorder_ || (device_.serialNumber.isEmpty() && device_.uri.isEmpty()))
        return;
    RecordEvent event = newEvent(currentAction());
    event.result = result;
    event.reason = reason;
    // For a write or an upload, the configuration last read goes in as the state before it.
    if (event.action != RecordEvent::Action::Read && !configuration_.isEmpty())
        event.before = configuration_;
    if (event.action == RecordEvent::Action::FirmwareUpload)
        uploadFailureRecorded_ = true;
    recordEvent(event);
}

void RouterWorkflow::recordRead(const ConfigurationMap& configuration, const QString& payload)
{
    // A connection's first read is the event; reading again (to discard edits) is not.
    if (!recorder_ || !recordOwnEvents_ || std::exchange(readRecorded_, true))
        return;
    RecordEvent event = newEvent(RecordEvent::Action::Read);
    event.result = RecordEvent::Result::Unchanged;
    event.before = configuration;
    // The digest covers the router's whole answer, not only the keys in configuration.
    event.configurationSha256 = RolloutReport::digest(payload);
    recordEvent(event);
}

void RouterWorkflow::recordApplied(const ApplyResult& result)
{
    if (!recorder_ || !recordOwnEvents_)
        return;
    RecordEvent event = newEvent(writeAction_);
    // keysWritten lists the plan's differences, whether or not the router took them.
    event.keysWritten = result.plan.differences().keys();
    event.before = result.before;
    event.after = result.after;
    event.result = result.taken() ? RecordEvent::Result::Configured : RecordEvent::Result::Failed;
    // A refused write gives its status as the reason; otherwise the keys not taken are named, e.g.
    // notTaken {a, b} gives "the router did not take a, b".
    if (result.writeStatus != 0)
        event.reason = LinkProblem::refused(LinkProblem::Request::Write, result.writeStatus).text();
    else if (!result.notTaken.isEmpty())
        event.reason = QStringLiteral("the router did not take %1").arg(result.notTaken.join(QStringLiteral(", ")));
    // The digest is over key=value lines in the map's iteration order, each ending in a newline:
    // {a: 1, b: 2} hashes "a=1\nb=2\n".
    QString pairs;
    for (auto it = result.after.cbegin(); it != result.after.cend(); ++it)
        pairs += it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n');
    event.configurationSha256 = RolloutReport::digest(pairs);
    recordEvent(event);
}

bool RouterWorkflow::certificateApproved(const QString& fingerprint)
{
    // A user check that says no refuses before the record is asked, leaving the connecting fields
    // as they were.
    if (userCertificateCheck_ && !userCertificateCheck_(fingerprint))
        return false;
    // Set for every approval, so noteConnectedRouter sees this attempt's fingerprint;
    // rememberConnecting_ starts false each time.
    connectingFingerprint_ = fingerprint;
    rememberConnecting_ = false;
    // A router given by its address names no serial number the record could know it by.
    RouterRecord* record = recorder_ ? recorder_->record() : nullptr;
    const QString& serial = attempt_.serialNumber;
    if (!record || serial.isEmpty())
        return true;
    const auto known = record->knownCertificate(serial);
    if (!known) {
        // The first time: remembered once connected. A record that could not be asked
        // checks nothing this time.
        rememberConnecting_ = record->problem().isEmpty();
        return true;
    }
    // Fingerprints compare without regard to case.
    if (known->fingerprint.compare(fingerprint, Qt::CaseInsensitive) == 0)
        return true;
    const CertificateChange change{serial, known->fingerprint, known->firstSeen, fingerprint};
    if (acceptChangedCertificates_) {
        qCInfo(lcSession).noquote() << "taking the new certificate as asked:" << change.text();
        // The new fingerprint then replaces the old one once the router is connected.
        rememberConnecting_ = true;
        return true;
    }
    qCWarning(lcSession).noquote() << change.text();
    // rememberConnecting_ stays false here, so the remembered certificate is left unchanged.
    certificateChange_ = change;
    return false;
}

void RouterWorkflow::noteConnectedRouter()
{
    RouterRecord* record = recorder_ ? recorder_->record() : nullptr;
    if (!record || device_.serialNumber.isEmpty())
        return;
    // Noted at each connection of a router with a serial number; its certificate only when
    // certificateApproved asked for it.
    record->noteRouter(device_.serialNumber, device_.model);
    // std::exchange lets each approval remember the certificate once.
    if (std::exchange(rememberConnecting_, false))
        record->rememberCertificate(device_.serialNumber, connectingFingerprint_);
}

void RouterWorkflow::acceptCertificate(const CertificateChange& change)
{
    // Without a record nothing is remembered, yet the pause is still cleared.
    RouterRecord* record = recorder_ ? recorder_->record() : nullptr;
    if (record)
        record->rememberCertificate(change.serialNumber, change.newFingerprint);
    // The router announces itself again at once; no pause for a failure the user settled.
    failed_ = {};
    failedHow_ = LinkProblem::Kind::None;
}
