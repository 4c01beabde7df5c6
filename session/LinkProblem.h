#pragma once

#include <QCoreApplication>
#include <QMetaType>
#include <QString>

#include <chrono>

// Why the program gave up on a router, or what a router refused: what the workflow
// reports and both front ends say. Said once in English for kesp-cli and the logs
// (text()) and once in German for the window (title(), sentence()); nobody takes the
// words apart again. Nothing here comes from the router but numbers.
class LinkProblem
{
    Q_GADGET
    Q_DECLARE_TR_FUNCTIONS(LinkProblem)

public:
    enum class Kind {
        None,
        NoAnswer,            // a request went unanswered within its deadline; the configuration was ended
        Refused,             // the router answered a request with a status other than 0
        ConnectionLost,      // the connection ended while the program still waited for the router
        // A connection attempt that failed:
        OutdatedTls,         // the router speaks only an outdated TLS version
        ConnectionRefused,   // nobody listens, or the WebSocket upgrade was declined
        NotReachable,        // no route to the router, or it did not answer in time
        CertificateRefused,  // the router's certificate was refused
        ConnectionFailed,    // for another reason
    };
    Q_ENUM(Kind)
    // The request a NoAnswer or Refused concerns.
    enum class Request { None, ConfigurationRead, StatusRead, Write, ReadBack, FirmwareResult };
    Q_ENUM(Request)

    LinkProblem() = default;
    static LinkProblem noAnswer(Request request, std::chrono::milliseconds deadline)
    {
        return LinkProblem(Kind::NoAnswer, request, 0, deadline);
    }
    static LinkProblem refused(Request request, int status) { return LinkProblem(Kind::Refused, request, status, {}); }
    static LinkProblem lost() { return LinkProblem(Kind::ConnectionLost, Request::None, 0, {}); }
    static LinkProblem failedAttempt(Kind kind) { return LinkProblem(kind, Request::None, 0, {}); }

    bool isEmpty() const { return kind_ == Kind::None; }
    Kind kind() const { return kind_; }
    Request request() const { return request_; }
    int status() const { return status_; }
    std::chrono::milliseconds deadline() const { return deadline_; }
    // A connection attempt that failed; the window tries such a router again calmly.
    bool isFailedAttempt() const { return kind_ >= Kind::OutdatedTls; }

    // In English, as kesp-cli says it after "kesp-cli COMMAND: ".
    QString text() const;
    // In German, as the window says it: the message's title and its text (for a failed
    // attempt, the cause, which the window puts into its own sentence about retrying).
    QString title() const;
    QString sentence() const;

    bool operator==(const LinkProblem& other) const
    {
        return kind_ == other.kind_ && request_ == other.request_ && status_ == other.status_
            && deadline_ == other.deadline_;
    }
    bool operator!=(const LinkProblem& other) const { return !(*this == other); }

private:
    LinkProblem(Kind kind, Request request, int status, std::chrono::milliseconds deadline)
        : kind_(kind), request_(request), status_(status), deadline_(deadline)
    {
    }

    Kind kind_ = Kind::None;
    Request request_ = Request::None;
    int status_ = 0;
    std::chrono::milliseconds deadline_{0};
};

Q_DECLARE_METATYPE(LinkProblem)
