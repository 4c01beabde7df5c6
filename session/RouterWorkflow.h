#pragma once

#include "AnswerDeadlines.h"
#include "ApplyResult.h"
#include "CertificateChange.h"
#include "DeviceIdentity.h"
#include "LinkProblem.h"
#include "RecordEvent.h"
#include "RecordProblem.h"

#include <model/ConfigurationMap.h>
#include <model/FirmwareAdmission.h>
#include <model/WritePlan.h>

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FirmwareImageFile;
class Recorder;
class RouterLink;

// One router's whole life with the program, as the window and every kesp-cli command
// run it: admission by firmware, the connection, the configuration read, the status
// read at a steady pace, a write with its read-back and the check of what the router
// did not take, a firmware upload, and the end (LCFG). What happens is reported as
// typed events; which request went out on the wire stays in here and the link below.
//
// - Admission: the first router heard is judged by its firmware (too new: refused; not
//   an official release: only when the owner's question says yes), then connected. One
//   whose connection failed is not followed again before the retry interval has run out,
//   however often it announces itself.
// - A refused configuration read, and an answer that never came, end the configuration;
//   a status read the router leaves unanswered while its configuration is still awaited
//   counts as the configuration read: that is what the user waits for.
// - When a router's connection ends the workflow is Idle; listen() takes the next one.
// - With a recorder, what happens to each router is recorded (reads, writes, restores,
//   uploads, and the attempts that failed or were refused), and a router's certificate
//   is remembered: one that shows another is stopped before anything is sent to it.
class RouterWorkflow : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Idle,        // no router, and not listening for one
        Listening,   // listening for a router to announce itself
        Connecting,  // a router was admitted (or given by its address); the connection is on its way
        Reading,     // connected; its configuration has been asked for
        Ready,       // connected; its configuration is known, or was not asked for
        Writing,     // a write is on its way, or its read-back
        Uploading,   // a firmware image is on its way, or its result is awaited
        Leaving,     // the configuration is being ended; the connection closes
    };
    Q_ENUM(State)

    // The window reads the status this often while connected; kesp-cli status --watch too.
    static constexpr std::chrono::milliseconds statusPeriod{2000};
    // While an antenna is being turned (the window's alignment view), and the bounds a
    // user may ask for (kesp-cli status --interval): never faster than this.
    static constexpr std::chrono::milliseconds alignmentStatusPeriod{1000};
    static constexpr std::chrono::milliseconds fastestStatusPeriod{500};
    static constexpr std::chrono::milliseconds slowestStatusPeriod{60000};
    // A router that keeps announcing after a failed attempt does so about once a
    // second; following each announcement would hammer it. It is tried again this
    // often instead.
    static constexpr std::chrono::milliseconds defaultRetryInterval{10000};

    // Whether to configure a router whose firmware is not an official release; asked
    // once per router (a retry does not ask again). Without it such a router is refused.
    using ConfirmUnofficial = std::function<bool(const DeviceIdentity& device)>;
    // Whether a router may be taken at all (a roll-out passes over the routers it has
    // done); one it refuses is neither judged nor connected. Asked at each announcement.
    using Wanted = std::function<bool(const DeviceIdentity& device)>;
    // Whether to go on with a router whose certificate has this SHA-256 fingerprint (hex,
    // with colons); asked before anything is sent.
    using CertificateCheck = std::function<bool(const QString& fingerprint)>;

    // The port routers announce themselves to and serve on.
    static quint16 devicePort();

    // A serial number limits the routers heard to that one; tests listen on another port
    // (0 picks a free one) and shorten the deadlines.
    explicit RouterWorkflow(const QString& serial = {}, quint16 discoveryPort = devicePort(),
                            const AnswerDeadlines& deadlines = {}, QObject* parent = nullptr);
    ~RouterWorkflow() override;

    State state() const { return state_; }
    // Discovery could open its socket: routers can be heard.
    bool canHear() const;
    // Connected to a router, whatever it is doing.
    bool connected() const;
    // The router admitted last, as it announced itself; empty before one was, and only its
    // address for one given by connectTo().
    const DeviceIdentity& device() const { return device_; }
    // The router's configuration as last read (the keys the program knows).
    const ConfigurationMap& configuration() const { return configuration_; }
    QString peerCertificateFingerprint() const;
    quint16 discoveryPort() const;
    const AnswerDeadlines& answerDeadlines() const { return deadlines_; }

    void setConfirmUnofficial(ConfirmUnofficial confirm);
    void setWanted(Wanted wanted);
    void setRetryInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds retryInterval() const { return retryInterval_; }
    // Connections made from now on accept only a router whose certificate it approves.
    void setCertificateCheck(CertificateCheck check);
    // Records what happens to each router for this program and command ("kesp-cli",
    // "set"); nullptr records nothing. Not owned.
    void setRecorder(Recorder* recorder, const QString& program, const QString& command);
    Recorder* recorder() const { return recorder_; }
    // Whether reads, writes and failures are recorded as events of their own; a roll-out
    // records each router as one event and turns this off meanwhile.
    void setRecordingOwnEvents(bool record) { recordOwnEvents_ = record; }
    // An event of this router, filled in as far as the workflow knows it.
    RecordEvent newEvent(RecordEvent::Action action) const;
    // Records it (finishesClaim: a roll-out's result for a router it claimed); false when
    // the record did not take it, which recordFailed has told.
    bool recordEvent(RecordEvent& event, bool finishesClaim = false);
    // A router whose certificate differs from the one remembered is taken all the same,
    // and the new one remembered (kesp-cli --accept-certificate).
    void setAcceptChangedCertificates(bool accept) { acceptChangedCertificates_ = accept; }
    // The user took the new certificate: it is remembered, and the router is connected at
    // its next announcement.
    void acceptCertificate(const CertificateChange& change);
    // Whether a router's configuration is read as soon as it is connected (on unless a
    // command has no use for it).
    void setReadOnConnect(bool read) { readOnConnect_ = read; }
    // Reads the status this often while connected, the first time right after the
    // configuration read was sent; zero: only when asked (readStatus()).
    void setStatusPeriod(std::chrono::milliseconds period);
    std::chrono::milliseconds statusPeriodSet() const { return statusPeriod_; }

    // Listens for the next router; true when it does so now.
    bool listen();
    // Connects to a router given by its address, without discovery and admission.
    bool connectTo(const QString& uri);
    // Reads the configuration again (configurationRead); false when not connected or busy.
    bool readConfiguration();
    bool readStatus();
    // Writes the plan's differences, reads the configuration back and reports what the
    // router did not take (applied). False, sending nothing, when the plan breaks a rule,
    // is empty, or the router is neither Ready nor being written. Recorded as action
    // (a write, or a restore of an earlier configuration).
    bool apply(const WritePlan& plan, RecordEvent::Action action = RecordEvent::Action::Write);
    // Reads and checks the image, then uploads it (uploadStarted, uploadProgress,
    // uploadFinished); uploadFinished(false) at once for an image that is not sound
    // (firmwareRefusal() says why) or when no router is Ready.
    void uploadFirmware(const QString& fileName);
    void uploadFirmware(std::shared_ptr<FirmwareImageFile> image);
    // Why the last upload's image was not sent; empty when it was sound.
    const std::shared_ptr<const FirmwareImageFile>& refusedImage() const { return refusedImage_; }
    // Ends the configuration: LCFG, then the close frame once it has left, or after the
    // pause (the window gives the router a moment before its page changes).
    void leave(std::chrono::milliseconds pause = std::chrono::milliseconds::zero());

signals:
    void stateChanged(RouterWorkflow::State state);
    // Every announcement heard while listening, also one that is not taken.
    void announced(const DeviceIdentity& device);
    // A router announced itself and is about to be judged (not for a retry's repeats).
    void heard(const DeviceIdentity& device);
    // Refused by its firmware: too new, or not official and not confirmed.
    void refused(const DeviceIdentity& device, FirmwareAdmission::Verdict verdict);
    // Admitted; the connection is on its way.
    void admitted(const DeviceIdentity& device);
    // The configuration as read: the keys the program knows, and the whole answer (for
    // printing every key, or its digest). Also after a write, before applied.
    void configurationRead(const ConfigurationMap& configuration, const QString& payload);
    void statusRead(const ConfigurationMap& status);
    void applied(const ApplyResult& result);
    void uploadStarted();
    // How much of the image has been handed on, in bytes of the upload's message; last
    // with sent == total, after which the router checks it and answers.
    void uploadProgress(qint64 sent, qint64 total);
    void uploadFinished(bool ok);
    // Something went wrong; the connection has ended or ends now, except for a refused
    // status read (the window ignores it, kesp-cli status fails on it). repeated: the same
    // router failed the same way last time, which has been told already.
    void problem(const LinkProblem& problem, bool repeated);
    // The router shows another certificate than the one remembered; the attempt was ended
    // before anything was sent (acceptCertificate() takes it the next time).
    void certificateChanged(const CertificateChange& change);
    // The record did not take an event; told once until it takes one again.
    void recordFailed(const RecordProblem& problem);

private:
    void onDeviceDetected(const kesp::connect::ConfigurableDevice& announced);
    void onLinkStateChanged();
    void onAnswer(int primitive, int correlationNumber, int status, const QString& payload);
    void onLinkProblem(LinkProblem::Kind kind, int request);
    void onConnected();
    void onConfigurationAnswer(int status, const QString& payload);
    void onWriteAnswer(int status);
    void pollStatus();
    void setState(State state);
    void tell(const LinkProblem& what, bool repeated = false);
    // Recording (RouterWorkflowRecord.cpp).
    bool certificateApproved(const QString& fingerprint);
    void noteConnectedRouter();
    void recordRead(const ConfigurationMap& configuration, const QString& payload);
    void recordApplied(const ApplyResult& result);
    void recordFailure(RecordEvent::Result result, const QString& reason);
    RecordEvent::Action currentAction() const;

    std::unique_ptr<RouterLink> link_;
    AnswerDeadlines deadlines_;
    State state_ = State::Listening;
    ConfirmUnofficial confirmUnofficial_;
    Wanted wanted_;
    DeviceIdentity device_;
    ConfigurationMap configuration_;
    bool readOnConnect_ = true;
    std::chrono::milliseconds statusPeriod_{0};
    QTimer statusTimer_;
    // The write under way and what the router held before it; its read-back follows.
    std::optional<WritePlan> writing_;
    ConfigurationMap beforeWrite_;
    int writeStatus_ = 0;
    bool readingBack_ = false;
    std::shared_ptr<const FirmwareImageFile> refusedImage_;
    // True while a router's firmware is being judged, possibly with a question open:
    // its further announcements must not stack further questions.
    bool admitting_ = false;
    // The router of the current attempt, and the one whose attempt failed last with
    // how: it is not followed again before retryPause_ has run out.
    DeviceIdentity attempt_;
    DeviceIdentity failed_;
    LinkProblem::Kind failedHow_ = LinkProblem::Kind::None;
    QDeadlineTimer retryPause_;
    std::chrono::milliseconds retryInterval_ = defaultRetryInterval;
    // A router refused by its firmware keeps announcing itself; it is judged once.
    DeviceIdentity refused_;
    // Closes the connection after leave()'s pause.
    QTimer closeAfterLeave_;

    Recorder* recorder_ = nullptr;
    QString program_;
    QString command_;
    bool recordOwnEvents_ = true;
    bool acceptChangedCertificates_ = false;
    CertificateCheck userCertificateCheck_;
    // The certificate of the router being connected, to be remembered once it is; and a
    // change that ended the attempt.
    QString connectingFingerprint_;
    bool rememberConnecting_ = false;
    CertificateChange certificateChange_;
    // This connection's first configuration read has been recorded; the last reading.
    bool readRecorded_ = false;
    QString lastRssi_;
    RecordEvent::Action writeAction_ = RecordEvent::Action::Write;
    bool uploadFailureRecorded_ = false;
    RecordProblem toldRecordProblem_;
};
