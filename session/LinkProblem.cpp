/*
 * Puts a LinkProblem into words: text() in English, and title() and sentence() in German through
 * tr(). Each switches on the kind and, for NoAnswer and Refused, on the request as well. Only the
 * status number and the deadline from the problem are placed into the words, so every other part
 * of each message is fixed by the code.
 */
#include "LinkProblem.h"

namespace {

// Shows up to six significant digits: 15000 ms gives "15 s", and 2500 ms gives "2.5 s".
QString inSeconds(std::chrono::milliseconds wait)
{
    return QString::number(wait.count() / 1000.0, 'g', 6) + QStringLiteral(" s");
}

// Names the request inside the English text only; the German sentences carry their own wording for
// each request.
QString requestName(LinkProblem::Request request)
{
    using Request = LinkProblem::Request;
    switch (request) {
    case Request::ConfigurationRead:
        return QStringLiteral("the configuration read");
    case Request::StatusRead:
        return QStringLiteral("the status request");
    case Request::Write:
        return QStringLiteral("the write");
    case Request::ReadBack:
        return QStringLiteral("the read-back");
    case Request::FirmwareResult:
        return QStringLiteral("the firmware upload");
    case Request::None:
        break;
    }
    // Reached for Request::None and for any value outside the listed ones.
    return QStringLiteral("a request");
}

} // namespace

QString LinkProblem::text() const
{
    switch (kind_) {
    case Kind::None:
        return {};
    case Kind::NoAnswer:
        // By this point the whole image had left, so the text states the uncertainty about
        // installing rather than naming a request.
        if (request_ == Request::FirmwareResult)
            return QStringLiteral("the router gave no result within %1 after the whole image had reached it; "
                                  "whether it installs the image is not known")
                .arg(inSeconds(deadline_));
        // The read after a write is a configuration read on the wire, and said so.
        return QStringLiteral("the router did not answer %1 within %2")
            .arg(requestName(request_ == Request::ReadBack ? Request::ConfigurationRead : request_),
                 inSeconds(deadline_));
    // A refused image has no status in the words, unlike every other refusal.
    case Kind::Refused:
        if (request_ == Request::FirmwareResult)
            return QStringLiteral("the router refused the image");
        // The second arg fills the lowest marker left, %2; for example refused(Write, 3) gives
        // "the router answered the write with status 3".
        return QStringLiteral("the router answered %1 with status %2").arg(requestName(request_)).arg(status_);
    case Kind::ConnectionLost:
        return QStringLiteral("the connection to the router was lost");
    case Kind::OutdatedTls:
        return QStringLiteral("the router speaks only an outdated TLS version, which is no longer accepted; "
                              "its firmware needs an update by other means");
    case Kind::ConnectionRefused:
        return QStringLiteral("the router refused the connection; press its configuration button again");
    case Kind::NotReachable:
        return QStringLiteral("the router is not reachable; check the cable to port 2 and the address");
    case Kind::CertificateRefused:
        return QStringLiteral("the router's certificate was refused");
    case Kind::ConnectionFailed:
        return QStringLiteral("the connection to the router failed");
    }
    // Reached only for a value outside the listed kinds.
    return {};
}

QString LinkProblem::title() const
{
    switch (kind_) {
    case Kind::None:
        return {};
    case Kind::NoAnswer:
        return tr("Das Gerät antwortet nicht");
    case Kind::Refused:
        // Only a refused configuration read has a title of its own; refusals of the status read,
        // the write, the read-back and the image share one.
        return request_ == Request::ConfigurationRead ? tr("Konfiguration nicht lesbar") : tr("Vom Gerät abgelehnt");
    case Kind::ConnectionLost:
        return tr("Verbindung unterbrochen");
    case Kind::OutdatedTls:
    // Every failed connection attempt shares one title; the cause is given by sentence(), which
    // the window puts into its own text.
    case Kind::ConnectionRefused:
    case Kind::NotReachable:
    case Kind::CertificateRefused:
    case Kind::ConnectionFailed:
        return tr("Verbindung fehlgeschlagen");
    }
    return {};
}

QString LinkProblem::sentence() const
{
    switch (kind_) {
    case Kind::None:
        return {};
    case Kind::NoAnswer: {
        if (request_ == Request::FirmwareResult)
            // The image left; whether the router took it is unknown, which matters more
            // than the configuration having ended.
            return tr("Das Gerät antwortet nicht: Es hat das Ergebnis der Firmware-Übertragung nicht gemeldet. "
                      "Ob es die neue Firmware installiert, ist nicht sicher.\n\nTrennen Sie das Gerät nicht "
                      "vom Strom. Warten Sie einige Minuten und drücken Sie dann erneut seine "
                      "Konfigurationstaste: Das Konfigurationstool zeigt die installierte Version.");
        // Built from three parts: the cause for the request, the common note that the
        // configuration ended with advice, and a check that follows only a write.
        QString text;
        switch (request_) {
        case Request::ConfigurationRead:
        case Request::ReadBack:
            text = tr("Das Gerät antwortet nicht: Es hat seine Konfiguration nicht rechtzeitig gesendet.");
            break;
        case Request::StatusRead:
            text = tr("Das Gerät antwortet nicht: Es hat seinen Status nicht rechtzeitig gemeldet.");
            break;
        case Request::Write:
            text = tr("Das Gerät antwortet nicht: Es hat das Speichern der Änderungen nicht rechtzeitig bestätigt.");
            break;
        case Request::None:
        // FirmwareResult has already returned above, so only None really reaches this generic
        // cause.
        case Request::FirmwareResult:
            text = tr("Das Gerät antwortet nicht.");
            break;
        }
        text += QLatin1Char(' ') + tr("Die Konfiguration wurde beendet.") + QLatin1String("\n\n")
            + tr("Prüfen Sie das Kabel zwischen PC und Port 2 des Geräts, warten Sie, bis das Gerät bereit ist, und "
                 "drücken Sie dann erneut seine Konfigurationstaste.");
        // An unconfirmed write leaves open whether the router stored the changes, so the user is
        // asked to check.
        if (request_ == Request::Write)
            text += QLatin1Char(' ') + tr("Prüfen Sie danach, ob die Änderungen übernommen wurden.");
        return text;
    }
    case Kind::Refused:
        switch (request_) {
        case Request::ConfigurationRead:
            // Only this refusal says the configuration ended and gives restart and support advice;
            // the other refusals state just what was refused.
            return tr("Das Gerät hat das Lesen seiner Konfiguration abgelehnt (Status %1). Die Konfiguration wurde "
                      "beendet.\n\nStarten Sie das Gerät neu und drücken Sie danach erneut seine "
                      "Konfigurationstaste. Tritt der Fehler wieder auf, wenden Sie sich an den Support und nennen "
                      "Sie den Status.")
                .arg(status_);
        case Request::StatusRead:
            return tr("Das Gerät hat das Melden seines Status abgelehnt (Status %1).").arg(status_);
        case Request::Write:
            return tr("Das Gerät hat das Speichern der Änderungen abgelehnt (Status %1).").arg(status_);
        case Request::ReadBack:
            return tr("Das Gerät hat das erneute Lesen seiner Konfiguration abgelehnt (Status %1).").arg(status_);
        case Request::FirmwareResult:
            return tr("Das Gerät hat die Firmware abgelehnt.");
        case Request::None:
            break;
        }
        // Request::None falls through to here, so the status is still shown.
        return tr("Das Gerät hat eine Anfrage abgelehnt (Status %1).").arg(status_);
    case Kind::ConnectionLost:
        return tr("Die Verbindung endete, bevor das Gerät fertig war.");
    case Kind::OutdatedTls:
        return tr("Das Gerät verwendet eine veraltete TLS-Verschlüsselung, die das Konfigurationstool aus "
                  "Sicherheitsgründen nicht mehr annimmt.\n\nDie Firmware des Geräts muss aktualisiert werden; "
                  "wenden Sie sich dazu an den Support.");
    case Kind::ConnectionRefused:
        return tr("Das Gerät hat die Verbindung abgelehnt.\n\nDrücken Sie erneut die Konfigurationstaste des "
                  "Geräts. Hilft das nicht, starten Sie das Gerät neu.");
    case Kind::NotReachable:
        return tr("Das Gerät ist nicht erreichbar.\n\nPrüfen Sie das Kabel zwischen PC und Port 2 des Geräts und "
                  "ob eine Firewall auf dem PC die Verbindung sperrt.");
    case Kind::CertificateRefused:
        return tr("Das Zertifikat des Geräts wurde abgelehnt.\n\nWenden Sie sich an den Support.");
    case Kind::ConnectionFailed:
        return tr("Die Verbindung wurde unerwartet beendet.\n\nDrücken Sie erneut die Konfigurationstaste des "
                  "Geräts. Hilft das nicht, starten Sie das Gerät neu.");
    }
    // Reached only for a value outside the listed kinds.
    return {};
}
