#pragma once

#include "DeviceIdentity.h"
#include "RouterLink.h"

#include <model/FirmwareAdmission.h>

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>

// A configuration session with one router, as the window and kesp-cli both hold it:
//
// - admission: the first router heard is judged by its firmware (too new: refused; not
//   an official release: only when the owner's question says yes), then connected;
//   one whose connection failed is not followed again before the retry interval has
//   run out, however often it announces itself;
// - typed requests: read the configuration, read the status, write, leave; each knows
//   its primitive and correlation number, and its answer comes back as its own signal;
// - the end: LCFG, then the close frame once it has left.
//
// The link below keeps the answers' deadlines; a late one ends the configuration and
// comes here as answerMissing.
class RouterSession : public QObject
{
    Q_OBJECT

public:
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

    explicit RouterSession(RouterLink& link, QObject* parent = nullptr);

    RouterLink& link() { return link_; }
    void setConfirmUnofficial(ConfirmUnofficial confirm);
    void setWanted(Wanted wanted);
    void setRetryInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds retryInterval() const { return retryInterval_; }

    // The router admitted last; empty before one was.
    const DeviceIdentity& device() const { return device_; }
    bool connected() const;

    // Connects to a router given by its address, without discovery and admission.
    bool connectTo(const QString& uri);

    bool readConfiguration();
    bool readStatus();
    // Writes the pairs (ConfigurationPayload::changedPairs).
    bool write(const QString& pairs);
    // Ends the configuration: LCFG, then the close frame once it has left, or after
    // the pause (the window gives the router a moment before its page changes).
    void leave(std::chrono::milliseconds pause = std::chrono::milliseconds::zero());

signals:
    // A router announced itself and is about to be judged (not for a retry's repeats).
    void heard(const DeviceIdentity& device);
    // Refused by its firmware: too new, or not official and not confirmed.
    void refused(const DeviceIdentity& device, FirmwareAdmission::Verdict verdict);
    // Admitted; the connection is on its way.
    void admitted(const DeviceIdentity& device);
    void configurationRead(int status, const QString& payload);
    void statusRead(int status, const QString& payload);
    void written(int status, const QString& payload);
    // The router left a request unanswered beyond its deadline (SGRQ, STRQ, SSCQ, or
    // FURQ for the firmware result); the configuration has been ended.
    void answerMissing(quint32 request);
    // A connection attempt failed. repeated: the same router failed the same way the
    // last time, which its owner has told already.
    void connectionFailed(RouterLink::LinkProblem problem, bool repeated);

private:
    void onDeviceDetected(const kesp::connect::ConfigurableDevice& announced);
    void onStateChanged(const QString& state);
    void onResponseReceived(int primitive, int correlationNumber, int status, const QString& payload);
    void onLinkProblem(RouterLink::LinkProblem problem, int detail);
    bool send(std::uint32_t primitive, std::uint32_t correlationNumber, const QString& payload = {});

    RouterLink& link_;
    ConfirmUnofficial confirmUnofficial_;
    Wanted wanted_;
    DeviceIdentity device_;
    // True while a router's firmware is being judged, possibly with a question open:
    // its further announcements must not stack further questions.
    bool admitting_ = false;
    // The router of the current attempt, and the one whose attempt failed last with
    // how: it is not followed again before retryPause_ has run out.
    DeviceIdentity attempt_;
    DeviceIdentity failed_;
    int failedHow_ = -1;
    QDeadlineTimer retryPause_;
    std::chrono::milliseconds retryInterval_ = defaultRetryInterval;
    // A router refused by its firmware keeps announcing itself; it is judged once.
    DeviceIdentity refused_;
    // Closes the connection after leave()'s pause.
    QTimer closeAfterLeave_;
};
