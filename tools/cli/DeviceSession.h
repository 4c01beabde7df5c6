#pragma once

#include <session/AnswerDeadlines.h>
#include <session/RouterLink.h>
#include <session/RouterSession.h>

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QCommandLineParser;

// One connection to a router for a command: found by discovery or given by URI,
// optionally pinned to a certificate fingerprint, ended cleanly with LCFG.
// Progress goes to stderr at once; what ends a command (an answer that never came, a
// connection lost) is kept and said in one line once the configuration has been ended
// (reportFailure), so it is the last thing the user reads.
class DeviceSession : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 0;
        QString payload;
    };

    // How long a command listens for a router by default (--timeout).
    static constexpr std::chrono::seconds discoveryWait{15};

    explicit DeviceSession(QObject* parent = nullptr);

    // --device, --serial, --timeout, --answer-timeout, --fingerprint, --port.
    static void addOptions(QCommandLineParser& parser);
    // Checks the options' values; false after a message naming the option.
    bool readOptions(const QCommandLineParser& parser, const char* command);

    // Whether open() says so when no router was heard in time (a roll-out ends quietly).
    enum class NoneHeard { Say, Quiet };

    // Connects; 0 when connected, otherwise the exit status after a message. Called
    // again after leave(), it takes the next router heard (the link listens on).
    int open(NoneHeard noneHeard = NoneHeard::Say);
    // Which routers open() may take (RouterSession::setWanted); set before open().
    void setWanted(RouterSession::Wanted wanted) { wanted_ = std::move(wanted); }
    // Each sends its request and waits for the answer. Nothing when the connection
    // ended, among other reasons because the link gave up on an answer that did not
    // come in time and ended the configuration (both kept for reportFailure), or when
    // interrupted() is set.
    std::optional<Answer> readConfiguration();
    std::optional<Answer> readStatus();
    std::optional<Answer> write(const QString& pairs);

    // Keeps why the command failed; the first reason counts.
    void fail(const QString& why);
    bool failed() const { return !failure_.isEmpty(); }
    // Says it, once, as "kesp-cli COMMAND: why"; false when nothing failed.
    bool reportFailure();
    // Why it failed, without saying it; empty when nothing failed. Forgotten after.
    QString takeFailure();
    // Ends the configuration: LCFG, then the close frame, and waits for the end.
    void leave();
    // Connects, runs work while connected, and ends the configuration cleanly whatever
    // happened, also on Ctrl-C (which ends with 0); the exit status of open() or work.
    int runConnected(const std::function<int()>& work);
    // Waits while the connection lasts, for at most ms; false when it ended.
    bool waitWhileConnected(int ms);

    bool connected() const;
    // Ends every wait; set on Ctrl-C.
    void interrupt();
    bool interrupted() const { return interrupted_; }

    RouterLink& link() { return *link_; }
    // As the router announced itself; empty when it was given by --device, which skips
    // discovery and with it the announcement and the admission by firmware.
    const DeviceIdentity& device() const { return session_->device(); }
    bool yes() const { return yes_; }
    // The router open() refused by its firmware last, and how.
    const DeviceIdentity& refusedDevice() const { return refusedDevice_; }
    FirmwareAdmission::Verdict refusedVerdict() const { return refusedVerdict_; }
    // open() listens until a router is heard however long it takes (--timeout unset in
    // a roll-out: the technician may need a while to unpack the next one).
    void listenWithoutTimeout() { timeoutMs_ = -1; }
    const char* command() const { return command_; }

private:
    // Whether to go on with a router whose firmware is not an official release: --yes.
    bool confirmUnofficial(const DeviceIdentity& device) const;
    void onRefused(const DeviceIdentity& device, FirmwareAdmission::Verdict verdict);
    // Sends a request and waits for the answer that signal carries.
    std::optional<Answer> request(void (RouterSession::*answered)(int, const QString&),
                                  const std::function<bool()>& send);
    bool waitFor(const std::function<bool()>& condition, int timeoutMs);
    // The link's word on why it gave up on the router.
    void onAnswerMissing(std::uint32_t request);
    void onConnectionFailed(RouterLink::LinkProblem problem);
    // The link and the session, made by the first open() and kept for the next.
    void makeLink();

    std::unique_ptr<RouterLink> link_;
    std::unique_ptr<RouterSession> session_;
    RouterSession::Wanted wanted_;
    // Set while the certificate check refused the router being connected.
    bool refusedCertificate_ = false;
    QString uri_;
    QString serial_;
    QString fingerprint_;
    quint16 port_ = kesp::connect::devicePort;
    int timeoutMs_ = int(std::chrono::milliseconds(discoveryWait).count());
    // How long the controller waits for each kind of answer (--answer-timeout sets all).
    AnswerDeadlines deadlines_;
    QString failure_;
    // What the controller said; it outweighs a plain "connection lost".
    QString linkProblem_;
    const char* command_ = "";
    bool interrupted_ = false;
    bool yes_ = false;
    // Set when the router heard was refused by its firmware: the exit status.
    int refusal_ = 0;
    DeviceIdentity refusedDevice_;
    FirmwareAdmission::Verdict refusedVerdict_ = FirmwareAdmission::Verdict::Official;
};
