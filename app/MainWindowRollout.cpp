#include "MainWindow.h"

#include "AppLog.h"

#include <editor/ConfigurationWidget.h>
#include <model/ConfigurationPayload.h>
#include <model/ConfigurationRules.h>
#include <model/OutsideText.h>
#include <model/StatusTexts.h>
#include <session/ConnectionState.h>
#include <widgets/RolloutDialog.h>
#include <widgets/RolloutPanel.h>

#include <QFileInfo>
#include <QMessageBox>

// The roll-out in the window: router after router with one profile, each shown in the
// form as if its values had been typed, written, read back and recorded.

namespace {

using Result = RolloutReport::Result;

// Where the panel sits on the instruction page's picture: the idle button in the
// header's free right end, the running roll-out over the card's two steps.
const QRect idleArea(596, 14, 196, 44);
const QRect runningArea(72, 394, 656, 174);

} // namespace

void MainWindow::onRolloutRequested()
{
    if (rollout_)
        return;
    RolloutDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        startRollout(dialog.settings());
}

bool MainWindow::startRollout(const RolloutDialog::Settings& settings)
{
    // Everything is read and judged before a router is taken; what is refused says why
    // in the English of the files' reader, under a German sentence.
    const auto refuse = [this](const QString& why) {
        qCInfo(kespApp) << "roll-out refused:" << why;
        QMessageBox::warning(this, tr("Serienkonfiguration"),
                             tr("Die Serienkonfiguration kann nicht beginnen:\n%1\n\nEs wurde nichts geändert.")
                                 .arg(why));
        return false;
    };
    ConfigurationFile::Refusal profileRefusal;
    auto profile = ConfigurationFile::load(settings.profile, profileRefusal);
    if (!profile)
        return refuse(tr("Profil: %1").arg(refusalText(profileRefusal)));
    std::optional<UnitsTable> units;
    if (!settings.units.isEmpty()) {
        UnitsTable::Refusal unitsRefusal;
        units = UnitsTable::load(settings.units, profile->configuration, unitsRefusal);
        if (!units)
            return refuse(tr("Gerätetabelle: %1").arg(UnitsTable::describe(unitsRefusal)));
    }
    RolloutReport report;
    QString why;
    if (!report.open(settings.report, why))
        return refuse(tr("Bericht: %1").arg(why));

    rollout_ = std::make_unique<Rollout>(std::move(*profile), std::move(units), std::move(report), false);
    rolloutAutoApply_ = settings.autoApply;
    rolloutName_ = OutsideText::visible(QFileInfo(settings.profile).fileName());
    rolloutLast_.clear();
    rolloutStep_ = RolloutStep::Listening;
    session_.setWanted([this](const DeviceIdentity& device) { return rolloutWanted(device); });
    qCInfo(kespApp) << "roll-out started with" << settings.profile << (settings.autoApply ? "applying at once" : "");
    showRolloutProgress();

    // Started from the editor: the router in it is the first, if it is to be taken.
    if (controller_.state() == QLatin1String(ConnectionState::connected) && rolloutWanted(session_.device())) {
        rolloutConnected();
        session_.readConfiguration();
    }
    return true;
}

void MainWindow::stopRollout()
{
    if (!rollout_)
        return;
    qCInfo(kespApp) << "roll-out ended:" << rollout_->summary();
    session_.setWanted({});
    rollout_.reset();
    rolloutStep_ = RolloutStep::Listening;
    rolloutWrite_.reset();
    showRolloutProgress();
}

bool MainWindow::rolloutWanted(const DeviceIdentity& device)
{
    bool firstTime = false;
    switch (rollout_->take(device, firstTime)) {
    case Rollout::Take::Yes:
        return true;
    case Rollout::Take::DoneEarlier:
        if (firstTime) {
            rolloutLast_ = tr("%1 ist laut Bericht schon konfiguriert und wird übersprungen.")
                               .arg(OutsideText::visible(device.serialNumber));
            showRolloutProgress();
        }
        break;
    case Rollout::Take::NotInTable:
        if (firstTime)
            rolloutFinish(Rollout::rowFor(device, Result::Skipped, Rollout::notInTableReason()), false,
                          tr("%1 steht nicht in der Gerätetabelle und wird nicht konfiguriert.")
                              .arg(OutsideText::visible(device.serialNumber)));
        break;
    case Rollout::Take::TakenAlready:
        break;
    }
    return false;
}

void MainWindow::rolloutConnected()
{
    if (!rollout_)
        return;
    const DeviceIdentity& device = session_.device();
    rolloutStep_ = RolloutStep::Reading;
    rolloutWrite_.reset();
    rolloutProblem_.clear();
    rolloutRow_ = Rollout::rowFor(device, Result::Failed);
}

void MainWindow::rolloutConfigurationRead(const QString& payload)
{
    if (!rollout_)
        return;
    const DeviceIdentity& device = session_.device();
    const QString serial = OutsideText::visible(device.serialNumber);
    if (rolloutStep_ == RolloutStep::Reading) {
        RolloutReport::Row row = rolloutRow_;
        if (!rollout_->fits(device)) {
            row.result = Result::Refused;
            row.reason = rollout_->modelMismatchReason(device);
            rolloutFinish(row, true,
                          tr("%1 abgelehnt: Das Profil stammt von einem %2, dies ist ein %3.")
                              .arg(serial, OutsideText::visible(rollout_->profile().model),
                                   OutsideText::visible(device.model)));
            return;
        }
        const WritePlan plan = rollout_->prepare(configuration_, device);
        if (!plan.isSound()) {
            row.reason = Rollout::unsoundPlanReason(plan);
            rolloutFinish(row, true,
                          tr("%1 fehlgeschlagen: Der Wert von %2 wird nicht angenommen. %3")
                              .arg(serial, OutsideText::visible(plan.ruleBreak().key()), plan.ruleBreak().sentence()));
            return;
        }
        rolloutWrite_ = plan;
        if (plan.isEmpty()) {
            rolloutRow_.configurationSha256 = RolloutReport::digest(payload);
            rolloutStep_ = RolloutStep::ReadingStatus;
            session_.readStatus();
            return;
        }
        // As if typed: the form shows what the router will hold, "Anwenden" writes it.
        ConfigurationMap shown = configuration_;
        for (auto it = plan.pairs().cbegin(); it != plan.pairs().cend(); ++it)
            shown.insert(it.key(), it.value());
        editor->loadConfiguration(shown);
        onMightHaveChanges();
        rolloutStep_ = RolloutStep::Ready;
        if (rolloutAutoApply_)
            onApplyButtonPressed();
        return;
    }
    if (rolloutStep_ == RolloutStep::ReadingBack && rolloutWrite_) {
        rolloutRow_.keysWritten = rolloutWrite_->differences().keys();
        const QStringList notTaken = Rollout::notTaken(*rolloutWrite_, configuration_);
        if (!notTaken.isEmpty()) {
            RolloutReport::Row row = rolloutRow_;
            row.reason = Rollout::notTakenReason(notTaken);
            rolloutFinish(row, true,
                          tr("%1 fehlgeschlagen: Das Gerät hat %2 nicht übernommen.")
                              .arg(serial, OutsideText::visible(notTaken.join(QStringLiteral(", ")))));
            return;
        }
        rolloutRow_.configurationSha256 = RolloutReport::digest(payload);
        rolloutStep_ = RolloutStep::ReadingStatus;
        session_.readStatus();
    }
}

void MainWindow::rolloutStatusRead(const QString& payload)
{
    if (!rollout_ || rolloutStep_ != RolloutStep::ReadingStatus || !rolloutWrite_)
        return;
    RolloutReport::Row row = rolloutRow_;
    if (const auto rssi = StatusTexts::signalReading(ConfigurationPayload::parse(payload, StatusTexts::isStatusKey)))
        row.rssi = QString::number(*rssi);
    const bool unchanged = rolloutWrite_->isEmpty();
    row.result = unchanged ? Result::Unchanged : Result::Configured;
    const QString serial = OutsideText::visible(row.serialNumber);
    rolloutFinish(row, true,
                  (unchanged ? tr("%1 unverändert.") : tr("%1 konfiguriert.")).arg(serial) + QLatin1Char(' ')
                      + tr("Nächstes Gerät anschließen und die Konfigurationstaste drücken."));
}

void MainWindow::rolloutLinkEnded()
{
    if (!rollout_ || rolloutStep_ == RolloutStep::Listening)
        return;
    // Dropped mid-way: recorded as failed, and taken again when it announces itself again.
    RolloutReport::Row row = rolloutRow_;
    row.reason = QStringLiteral("the connection ended before the router was done");
    const QString why = rolloutProblem_.isEmpty() ? tr("Die Verbindung endete, bevor das Gerät fertig war.")
                                                  : rolloutProblem_;
    rolloutFinish(row, false, tr("%1 fehlgeschlagen: %2").arg(OutsideText::visible(row.serialNumber), why));
}

void MainWindow::rolloutRefused(const DeviceIdentity& device, FirmwareAdmission::Verdict verdict)
{
    const QString firmware = OutsideText::visible(device.firmwareRevision);
    const bool tooNew = verdict == FirmwareAdmission::Verdict::TooNew;
    rolloutFinish(Rollout::rowFor(device, Result::Refused, Rollout::refusalReason(verdict, device.firmwareRevision)),
                  true,
                  tr("%1 abgelehnt: ").arg(OutsideText::visible(device.serialNumber))
                      + (tooNew ? tr("Die Firmware %1 ist neuer, als dieses Konfigurationstool kennt.")
                                : tr("Die Firmware %1 ist keine offizielle Version."))
                            .arg(firmware));
}

void MainWindow::rolloutFinish(RolloutReport::Row row, bool settled, const QString& told)
{
    const bool connected = rolloutStep_ != RolloutStep::Listening;
    rolloutStep_ = RolloutStep::Listening;
    rolloutWrite_.reset();
    rolloutLast_ = told;
    QString why;
    if (!rollout_->record(row, settled, why)) {
        qCWarning(kespApp) << "roll-out report not written:" << why;
        stopRollout();
        QMessageBox::critical(this, tr("Serienkonfiguration"),
                              tr("Der Bericht kann nicht geschrieben werden:\n%1\n\nDie Serienkonfiguration wurde "
                                 "beendet.")
                                  .arg(why));
    }
    showRolloutProgress();
    if (connected)
        session_.leave(leavePause);
}

void MainWindow::showRolloutProgress()
{
    if (!rollout_) {
        rolloutPanel->setGeometry(idleArea);
        rolloutPanel->showIdle();
        return;
    }
    QStringList counts;
    const std::pair<Result, QString> words[] = {
        {Result::Configured, tr("konfiguriert")}, {Result::Unchanged, tr("unverändert")},
        {Result::Failed, tr("fehlgeschlagen")},   {Result::Refused, tr("abgelehnt")},
        {Result::Skipped, tr("übersprungen")},
    };
    for (const auto& [result, word] : words) {
        if (rollout_->count(result) > 0)
            counts << QStringLiteral("%1 %2").arg(rollout_->count(result)).arg(word);
    }
    rolloutPanel->setGeometry(runningArea);
    rolloutPanel->showRunning(rolloutName_, counts.isEmpty() ? tr("Noch kein Gerät.") : counts.join(QLatin1String(", ")),
                              rolloutLast_.isEmpty() ? tr("Gerät anschließen und die Konfigurationstaste drücken.")
                                                     : rolloutLast_);
}
