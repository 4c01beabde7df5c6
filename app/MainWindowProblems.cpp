#include "MainWindow.h"

#include "AppLog.h"

#include <editor/ConfigurationWidget.h>

#include <QMessageBox>
#include <QScopedValueRollback>

#include <utility>

// What the window tells the user when the router does not answer, cannot be reached or
// does not take a value: one message box at a time, never stacked.

void MainWindow::onProblem(const LinkProblem& problem, bool repeated)
{
    // A roll-out tells it on the instruction page, with the router it concerns: twenty
    // routers must not leave twenty boxes. A refused status read is not worth a word:
    // the next one comes in two seconds.
    if (rollout_ || repeated
        || (problem.kind() == LinkProblem::Kind::Refused && problem.request() == LinkProblem::Request::StatusRead))
        return;
    if (problem.kind() == LinkProblem::Kind::NoAnswer && problem.request() == LinkProblem::Request::FirmwareResult)
        uploadFailureTold = true;
    qCInfo(lcApp).noquote() << problem.text();
    if (!problem.isFailedAttempt()) {
        tellProblem(problem.title(), problem.sentence());
        return;
    }
    // A failed attempt: the router is tried again at a calm pace while it announces.
    tellProblem(problem.title(),
                tr("Die Verbindung zum KESP Rovured M ist fehlgeschlagen: %1\n\nSolange sich das Gerät meldet, "
                   "versucht das Konfigurationstool es alle %2 Sekunden erneut.")
                    .arg(problem.sentence())
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(workflow_.retryInterval()).count()),
                true);
}

void MainWindow::onUploadFailed(const QString& refusal)
{
    // A message already told more (the router did not report the result), or one is up:
    // the bare failure would only stack on it.
    if (std::exchange(uploadFailureTold, false) || problemShown())
        return;
    // An image refused before sending says what is wrong with it.
    QString text = tr("Die Firmware konnte nicht aktualisiert werden.");
    if (!refusal.isEmpty())
        text += QLatin1String("\n\n") + refusal + QLatin1Char('\n') + tr("Es wurde nichts an das Gerät gesendet.");
    const QScopedValueRollback<bool> shown(blockingBoxShown, true);
    QMessageBox::critical(this, tr("Firmware aktualisieren"), text);
}

void MainWindow::tellNotTaken(const QStringList& keys)
{
    QStringList fields;
    for (const QString& key : keys)
        fields << editor->fieldName(key);
    qCInfo(lcApp).noquote() << "the router did not take" << keys.join(QLatin1Char(' '));
    tellProblem(tr("Nicht übernommen"),
                tr("Das Gerät hat diese Werte nicht übernommen: %1.\n\nDas Konfigurationstool zeigt, was das Gerät "
                   "jetzt gespeichert hat.")
                    .arg(fields.join(QStringLiteral(", "))));
}

void MainWindow::tellProblem(const QString& title, const QString& text, bool connectionFailure)
{
    // The log keeps to English; what the message said was logged by its caller.
    if (problemShown()) {
        qCInfo(lcApp) << "a message is up already; not stacking another";
        return;
    }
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
