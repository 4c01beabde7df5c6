#pragma once

#include "RecordOption.h"

#include <session/ApplyResult.h>
#include <session/LinkProblem.h>
#include <session/Recorder.h>
#include <session/RouterWorkflow.h>

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QCommandLineParser;

// A command's router, on the router workflow: found by discovery or given by URI,
// optionally pinned to a certificate fingerprint, and each request waited for, as a
// command reads from top to bottom. Progress goes to stderr at once; what ends a command
// (an answer that never came, a connection lost) is kept and said in one line once the
// configuration has been ended (reportFailure), so it is the last thing the user reads.
class DeviceSession : public QObject
{
    Q_OBJECT

public:
    // The connection options a command takes.
    enum Option {
        Device = 0x1,         // --device URI
        Serial = 0x2,         // --serial S
        Timeout = 0x4,        // --timeout SECONDS, the wait for a router to be heard
        AnswerTimeout = 0x8,  // --answer-timeout SECONDS
        Fingerprint = 0x10,   // --fingerprint HEX
        Port = 0x20,          // --port N
        Yes = 0x40,           // --yes
        Record = 0x80,        // --record, --no-record, --accept-certificate
        AllOptions = 0xff,
    };

    struct Configuration
    {
        // The keys the program knows, and the whole answer (every key, for printing).
        ConfigurationMap map;
        QString payload;
    };

    // How long a command listens for a router by default (--timeout).
    static constexpr std::chrono::seconds discoveryWait{15};

    explicit DeviceSession(QObject* parent = nullptr);
    ~DeviceSession() override;

    // The options the command takes; yesHelp says what --yes does for it, timeoutHelp
    // what --timeout does when it is not the wait for a router (no default then).
    static void addOptions(QCommandLineParser& parser, int options, const QString& yesHelp = {},
                           const QString& timeoutHelp = {});
    // Checks the options' values and opens the record; false after a message naming the
    // option, or about a record the command cannot go on without (exitStatus then says
    // how it ends).
    bool readOptions(const QCommandLineParser& parser, RecordOption::Need need = RecordOption::Need::Optional);
    int optionsExitStatus() const { return optionsExitStatus_; }
    // What the command records through; nullptr without a record.
    Recorder* recorder() const { return recorder_.get(); }

    // Whether open() says so when no router was heard in time (a roll-out ends quietly).
    enum class NoneHeard { Say, Quiet };

    // Connects; 0 when connected, otherwise the exit status after a message.
    int open(NoneHeard noneHeard = NoneHeard::Say);
    // The workflow the router lives on: made by the first call, kept for the command.
    RouterWorkflow& workflow();

    // Each asks the router and waits for its answer. Nothing when the connection ended,
    // among other reasons because the workflow gave up on an answer that did not come
    // in time (kept for reportFailure), when the router refused it, or when interrupted()
    // is set.
    std::optional<Configuration> readConfiguration();
    std::optional<ConfigurationMap> readStatus();
    std::optional<ApplyResult> apply(const WritePlan& plan, RecordEvent::Action action = RecordEvent::Action::Write);

    // Keeps why the command failed; the first reason counts.
    void fail(const QString& why);
    // Says it, once, as "kesp-cli COMMAND: why"; false when nothing failed.
    bool reportFailure();
    // Why it failed, without saying it; empty when nothing failed. Forgotten after.
    QString takeFailure();
    // The router refused a request (status other than 0): exit status 4, not 1.
    bool refusedByRouter() const { return problem_.kind() == LinkProblem::Kind::Refused; }
    // Ends the configuration, then the connection, and waits for the end.
    void leave();
    // Connects, runs work while connected, and ends the configuration cleanly whatever
    // happened, also on Ctrl-C (which ends with 0); the exit status of open() or work.
    int runConnected(const std::function<int()>& work);
    // Waits until the condition holds, for at most timeoutMs (-1: no limit); false when
    // interrupted or out of time.
    bool waitFor(const std::function<bool()>& condition, int timeoutMs);
    // Waits while the connection lasts, for at most ms; false when it ended.
    bool waitWhileConnected(int ms);

    bool connected() const;
    // Ends every wait; set on Ctrl-C.
    void interrupt();
    bool interrupted() const { return interrupted_; }

    // As the router announced itself; empty when it was given by --device, which skips
    // discovery and with it the announcement and the admission by firmware.
    const DeviceIdentity& device() const;
    bool yes() const { return yes_; }
    // Connects only to the router of this serial number (as --serial does).
    void setSerial(const QString& serial) { serial_ = serial; }
    // open() listens until a router is heard however long it takes (--timeout unset in
    // a roll-out: the technician may need a while to unpack the next one).
    void listenWithoutTimeout() { timeoutMs_ = -1; }
    int timeoutMs() const { return timeoutMs_; }

private:
    // Whether to go on with a router whose firmware is not an official release: --yes.
    bool confirmUnofficial(const DeviceIdentity& device) const;
    void onRefused(const DeviceIdentity& device, FirmwareAdmission::Verdict verdict);
    void onProblem(const LinkProblem& problem);

    std::unique_ptr<Recorder> recorder_;
    int optionsExitStatus_ = 0;
    // Set when the router showed another certificate than the remembered one.
    CertificateChange certificateChange_;
    bool acceptCertificate_ = false;
    std::unique_ptr<RouterWorkflow> workflow_;
    // Set while the certificate check refused the router being connected.
    bool refusedCertificate_ = false;
    QString uri_;
    QString serial_;
    QString fingerprint_;
    quint16 port_ = RouterWorkflow::devicePort();
    int timeoutMs_ = int(std::chrono::milliseconds(discoveryWait).count());
    // How long the workflow waits for each kind of answer (--answer-timeout sets all).
    AnswerDeadlines deadlines_;
    QString failure_;
    // What the workflow said; it outweighs a plain "connection lost".
    LinkProblem problem_;
    bool interrupted_ = false;
    bool yes_ = false;
    // Set when the router heard was refused by its firmware: the exit status.
    int refusal_ = 0;
};
