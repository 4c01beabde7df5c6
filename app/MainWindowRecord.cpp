#include "MainWindow.h"

#include "AppLog.h"
#include "HistoryDialog.h"
#include "RecordSettingsDialog.h"

#include <editor/ConfigurationWidget.h>
#include <model/OutsideText.h>
#include <session/RecordLocation.h>
#include <session/Recorder.h>
#include <session/RouterRecord.h>

#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSettings>
#include <QTimer>

// The record of routers in the window: where it lives (a setting), what the history
// shows and brings back, and the certificate a router is expected to keep.

namespace {

const QString recordSettingKey = QStringLiteral("record/location");

} // namespace

void MainWindow::openRecord()
{
    workflow_.setRecorder(nullptr, {}, {});
    recorder_.reset();
    recordProblem_ = {};
    const QString setting = QSettings().value(recordSettingKey).toString();
    if (setting == QLatin1String(RecordSettingsDialog::nowhere)) {
        qCInfo(lcApp) << "recording nothing, as set";
        return;
    }
    QString why;
    const RecordLocation location = setting.isEmpty() ? RecordLocation::defaultFile() : RecordLocation::parse(setting, why);
    RecordProblem outboxProblem;
    if (location.kind() == RecordLocation::Kind::None)
        recordProblem_ = RecordProblem(RecordProblem::Kind::BadLocation, RecordLocation::masked(setting), why);
    else
        recorder_ = Recorder::openWithOutbox(location, recordProblem_, outboxProblem);
    if (!outboxProblem.isEmpty()) {
        // The server's record works, but what it cannot take while it is away has no
        // place to wait on this PC: said, not kept quiet.
        qCWarning(lcApp).noquote()
            << outboxProblem.text() + QStringLiteral("; results the server cannot take when it does not answer cannot "
                                                     "wait here");
        QTimer::singleShot(0, this, [this, outboxProblem] { tellProblem(tr("Aufzeichnung"), outboxProblem.sentence()); });
    }
    if (!recorder_) {
        qCWarning(lcApp).noquote() << recordProblem_.text(RecordProblem::Consequence::GoingOn);
        // Told once the window shows: the program goes on without recording.
        QTimer::singleShot(0, this, [this] {
            tellProblem(tr("Aufzeichnung"), recordProblem_.sentence(RecordProblem::Consequence::GoingOn));
        });
        return;
    }
    qCInfo(lcApp).noquote() << "recording in" << recorder_->location().display();
    workflow_.setRecorder(recorder_.get(), QStringLiteral("kesp-configurator"), QStringLiteral("window"));
    connect(recorder_.get(), &Recorder::stoppedAnswering, this, [this] {
        editor->showOutcome(tr("Die Aufzeichnung antwortet nicht; was geschieht, wartet auf diesem PC."));
    });
    connect(recorder_.get(), &Recorder::answeringAgain, this,
            [this] { editor->showOutcome(tr("Die Aufzeichnung antwortet wieder.")); });
}

void MainWindow::onRecordSettingsRequested()
{
    RecordSettingsDialog dialog(QSettings().value(recordSettingKey).toString(),
                                RecordLocation::defaultFile().filePath(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QSettings().setValue(recordSettingKey, dialog.setting());
    // Applied at once: what happens from now on goes to the new record.
    openRecord();
    if (recorder_)
        editor->showOutcome(tr("Aufzeichnung in %1.").arg(OutsideText::visible(recorder_->location().display())));
    else if (recordProblem_.isEmpty())
        editor->showOutcome(tr("Es wird nichts aufgezeichnet."));
}

void MainWindow::onHistoryRequested()
{
    RouterRecord* record = recorder_ ? recorder_->record() : nullptr;
    if (!record) {
        QMessageBox::information(this, tr("Verlauf"),
                                 recordProblem_.isEmpty() ? tr("Es wird nichts aufgezeichnet.")
                                                          : recordProblem_.sentence());
        return;
    }
    HistoryDialog dialog(*record, workflow_.device().serialNumber, workflow_.configuration(), this);
    if (dialog.exec() == QDialog::Accepted && dialog.restore())
        restoreEvent(dialog.restoredEvent(), *dialog.restore());
}

void MainWindow::restoreEvent(qint64 event, const ConfigurationMap& values)
{
    // As if typed: "Anwenden" writes them, recorded as a restore.
    showAsTyped(values);
    pendingRestore_ = event;
    editor->showOutcome(tr("Die Werte von Ereignis %1 stehen im Formular; noch nicht angewendet.").arg(event));
}

void MainWindow::onCertificateChanged(const CertificateChange& change)
{
    // A roll-out records the router as refused and goes on.
    if (rollout_)
        return;
    QMessageBox question(QMessageBox::Warning, tr("Anderes Zertifikat"), change.sentence(),
                         QMessageBox::Yes | QMessageBox::Cancel, this);
    question.setObjectName(QStringLiteral("certificateQuestion"));
    question.button(QMessageBox::Yes)->setText(tr("Vertrauen"));
    question.setDefaultButton(QMessageBox::Cancel);
    const QScopedValueRollback<bool> shown(blockingBoxShown, true);
    if (question.exec() != QMessageBox::Yes) {
        qCInfo(lcApp).noquote() << "not taking" << change.text();
        return;
    }
    qCInfo(lcApp).noquote() << "the user took the new certificate of" << OutsideText::visible(change.serialNumber);
    workflow_.acceptCertificate(change);
}

void MainWindow::onRecordFailed(const RecordProblem& problem)
{
    tellProblem(tr("Aufzeichnung"), problem.sentence(RecordProblem::Consequence::GoingOn));
}
