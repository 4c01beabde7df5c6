#include "MainWindow.h"

#include "AppLog.h"

#include <connect/Protocol.h>

#include <QMessageBox>

#include <chrono>

// What the window tells the user when the router does not answer or cannot be reached:
// one message box at a time, never stacked.

namespace primitive = kesp::connect::primitive;

void MainWindow::onAnswerMissing(std::uint32_t request)
{
    {
        const QString ended = tr("Die Konfiguration wurde beendet.");
        const QString again = tr("Prüfen Sie das Kabel zwischen PC und Port 2 des Geräts, warten Sie, bis das Gerät "
                                 "bereit ist, und drücken Sie dann erneut seine Konfigurationstaste.");
        // The status read sent with the configuration read has the shorter deadline; a
        // router that answers neither is still one that did not send its configuration.
        if (request == primitive::STRQ && awaitingConfiguration)
            request = primitive::SGRQ;
        if (request == primitive::FURQ) {
            // The image left; whether the router took it is unknown, which matters more
            // than the configuration having ended.
            uploadFailureTold = true;
            tellProblem(tr("Das Gerät antwortet nicht"),
                        tr("Das Gerät antwortet nicht: Es hat das Ergebnis der Firmware-Übertragung nicht gemeldet. "
                           "Ob es die neue Firmware installiert, ist nicht sicher.\n\nTrennen Sie das Gerät nicht "
                           "vom Strom. Warten Sie einige Minuten und drücken Sie dann erneut seine "
                           "Konfigurationstaste: Das Konfigurationstool zeigt die installierte Version."));
            return;
        }
        QString text;
        switch (request) {
        case primitive::SGRQ:
            text = tr("Das Gerät antwortet nicht: Es hat seine Konfiguration nicht rechtzeitig gesendet.");
            break;
        case primitive::STRQ:
            text = tr("Das Gerät antwortet nicht: Es hat seinen Status nicht rechtzeitig gemeldet.");
            break;
        case primitive::SSCQ:
            text = tr("Das Gerät antwortet nicht: Es hat das Speichern der Änderungen nicht rechtzeitig bestätigt.");
            break;
        default:
            text = tr("Das Gerät antwortet nicht.");
            break;
        }
        text += ' ' + ended + "\n\n" + again;
        if (request == primitive::SSCQ)
            text += ' ' + tr("Prüfen Sie danach, ob die Änderungen übernommen wurden.");
        tellProblem(tr("Das Gerät antwortet nicht"), text);
    }
}

// A failed attempt: the router is tried again at a calm pace while it announces, and
// the same failure of the same router is told once.
void MainWindow::onConnectionFailed(RouterLink::LinkProblem problem, bool repeated)
{
    using LinkProblem = RouterLink::LinkProblem;
    if (repeated)
        return;

    QString cause;
    switch (problem) {
    case LinkProblem::OutdatedTls:
        cause = tr("Das Gerät verwendet eine veraltete TLS-Verschlüsselung, die das Konfigurationstool aus "
                   "Sicherheitsgründen nicht mehr annimmt.\n\nDie Firmware des Geräts muss aktualisiert werden; "
                   "wenden Sie sich dazu an den Support.");
        break;
    case LinkProblem::ConnectionRefused:
        cause = tr("Das Gerät hat die Verbindung abgelehnt.\n\nDrücken Sie erneut die Konfigurationstaste des "
                   "Geräts. Hilft das nicht, starten Sie das Gerät neu.");
        break;
    case LinkProblem::NotReachable:
        cause = tr("Das Gerät ist nicht erreichbar.\n\nPrüfen Sie das Kabel zwischen PC und Port 2 des Geräts und "
                   "ob eine Firewall auf dem PC die Verbindung sperrt.");
        break;
    case LinkProblem::CertificateRefused:
        cause = tr("Das Zertifikat des Geräts wurde abgelehnt.\n\nWenden Sie sich an den Support.");
        break;
    case LinkProblem::NoAnswer:
    case LinkProblem::ConnectionFailed:
        cause = tr("Die Verbindung wurde unerwartet beendet.\n\nDrücken Sie erneut die Konfigurationstaste des "
                   "Geräts. Hilft das nicht, starten Sie das Gerät neu.");
        break;
    }
    tellProblem(tr("Verbindung fehlgeschlagen"),
                tr("Die Verbindung zum KESP Rovured M ist fehlgeschlagen: %1\n\nSolange sich das Gerät meldet, "
                   "versucht das Konfigurationstool es alle %2 Sekunden erneut.")
                    .arg(cause)
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(session_.retryInterval()).count()),
                true);
}

void MainWindow::tellProblem(const QString& title, const QString& text, bool connectionFailure)
{
    // A roll-out tells it on the instruction page, with the router it concerns: twenty
    // routers must not leave twenty boxes.
    if (rollout_) {
        rolloutProblem_ = text;
        rolloutLast_ = title + QLatin1String(": ") + text;
        showRolloutProgress();
        return;
    }
    if (problemShown()) {
        qCInfo(kespApp) << "not stacking another message:" << title;
        return;
    }
    qCInfo(kespApp) << "telling the user:" << title;
    // Not a blocking box: the link and the window go on underneath, and a retry that
    // succeeds can close it.
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("problemBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    problemBox = box;
    problemBoxTellsFailure = connectionFailure;
    box->open();
}

bool MainWindow::problemShown() const
{
    return blockingBoxShown || (problemBox && problemBox->isVisible());
}
