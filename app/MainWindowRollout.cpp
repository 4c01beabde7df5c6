#include "MainWindow.h"

#include "AppLog.h"

#include <model/OutsideText.h>
#include <widgets/RolloutDialog.h>
#include <widgets/RolloutPanel.h>

#include <session/RouterRecord.h>

#include <QDateTime>
#include <QFileInfo>
#include <QMessageBox>

// The roll-out in the window: router after router with one profile, run by RolloutRun;
// each router's values show in the form as if typed, and its result on the instruction
// page.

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
    // Everything is read and judged before a router is taken.
    const auto refuse = [this](const QString& why, const QString& logged) {
        qCInfo(lcApp).noquote() << "roll-out refused:" << logged;
        QMessageBox::warning(this, tr("Serienkonfiguration"),
                             tr("Die Serienkonfiguration kann nicht beginnen:\n%1\n\nEs wurde nichts geändert.")
                                 .arg(why));
        return false;
    };
    ConfigurationFile::Refusal profileRefusal;
    auto profile = ConfigurationFile::load(settings.profile, profileRefusal);
    if (!profile)
        return refuse(tr("Profil: %1").arg(ConfigurationFile::sentence(profileRefusal)),
                      ConfigurationFile::text(profileRefusal));
    std::optional<UnitsTable> units;
    if (!settings.units.isEmpty()) {
        UnitsTable::Refusal unitsRefusal;
        units = UnitsTable::load(settings.units, profile->configuration, unitsRefusal);
        if (!units)
            return refuse(tr("Gerätetabelle: %1").arg(UnitsTable::sentence(unitsRefusal)),
                          UnitsTable::text(unitsRefusal));
    }
    RolloutReport report;
    RolloutReport::Refusal reportRefusal;
    RolloutReport::NewFile newReport;
    if (units)
        newReport.separator = units->separator();
    if (!report.open(settings.report, reportRefusal, newReport))
        return refuse(tr("Bericht: %1").arg(RolloutReport::sentence(reportRefusal)),
                      RolloutReport::text(reportRefusal));
    // A roll-out's record is its job: one the setting names that cannot be used stops it.
    if (!recorder_ && !recordProblem_.isEmpty())
        return refuse(tr("Aufzeichnung: %1").arg(recordProblem_.sentence()), recordProblem_.text());

    rollout_ = std::make_unique<Rollout>(std::move(*profile), std::move(units), std::move(report), false);
    RolloutRun::Options options;
    options.applyAtOnce = settings.autoApply;
    options.leavePause = leavePause;
    rolloutRun_ = std::make_unique<RolloutRun>(workflow_, *rollout_, options);
    // With "Automatisch anwenden" the run writes its plan and the form only shows it;
    // otherwise the form shows it as if typed and "Anwenden" writes what the form holds.
    connect(rolloutRun_.get(), &RolloutRun::prepared, this, [this](const WritePlan& plan) { showAsTyped(plan.pairs()); });
    connect(rolloutRun_.get(), &RolloutRun::passedOver, this, [this](const DeviceIdentity& device) {
        rolloutLast_ = tr("%1 ist laut Bericht schon konfiguriert und wird übersprungen.")
                           .arg(OutsideText::visible(device.serialNumber));
        showRolloutProgress();
    });
    connect(rolloutRun_.get(), &RolloutRun::finished, this, &MainWindow::onRolloutFinished);
    // Benches sharing a record: a router another bench takes is passed over here.
    connect(rolloutRun_.get(), &RolloutRun::claimedElsewhere, this, [this](const RecordClaim& claim) {
        rolloutLast_ = claim.sentence();
        showRolloutProgress();
    });
    connect(rolloutRun_.get(), &RolloutRun::claimsStopped, this, [this](const RecordProblem& problem) {
        rolloutLast_ = problem.sentence() + QLatin1Char(' ')
            + tr("Es wird kein neues Gerät übernommen, bis die Aufzeichnung wieder antwortet.");
        showRolloutProgress();
    });
    connect(rolloutRun_.get(), &RolloutRun::claimsResumed, this, [this] {
        rolloutLast_ = tr("Die Aufzeichnung antwortet wieder. Gerät anschließen und die Konfigurationstaste drücken.");
        showRolloutProgress();
    });
    // Told from the event loop: the run that reports it is ended by the answer.
    connect(rolloutRun_.get(), &RolloutRun::reportFailed, this, [this](const RolloutReport::Refusal& refusal) {
        QMetaObject::invokeMethod(this, [this, refusal] { onRolloutReportFailed(refusal); }, Qt::QueuedConnection);
    });
    rolloutName_ = OutsideText::visible(QFileInfo(settings.profile).fileName());
    rolloutSettings_ = settings;
    rolloutStarted_ = QDateTime::currentDateTimeUtc();
    rolloutLast_.clear();
    qCInfo(lcApp) << "roll-out started with" << settings.profile << (settings.autoApply ? "applying at once" : "");
    showRolloutProgress();
    // Started from the editor: the router in it is the first, if it is to be taken.
    rolloutRun_->takeCurrent();
    return true;
}

void MainWindow::stopRollout()
{
    if (!rollout_)
        return;
    qCInfo(lcApp) << "roll-out ended:" << rollout_->summary();
    const QString counts = rolloutCounts();
    rolloutRun_.reset();
    rollout_.reset();
    // Its counts stay on the page, with the way to its labels, until closed.
    endedRollout_ = rolloutSettings_;
    rolloutPanel->setGeometry(runningArea);
    rolloutPanel->showEnded(rolloutName_, counts);
}

QString MainWindow::rolloutCounts() const
{
    QStringList counts;
    for (const Result result : {Result::Configured, Result::Unchanged, Result::Failed, Result::Refused, Result::Skipped}) {
        if (rollout_->count(result) > 0)
            counts << QStringLiteral("%1 %2").arg(rollout_->count(result)).arg(RolloutReport::resultWord(result));
    }
    return counts.isEmpty() ? tr("Noch kein Gerät.") : counts.join(QLatin1String(", "));
}

void MainWindow::onRolloutFinished(const RolloutOutcome& outcome)
{
    rolloutLast_ = outcome.sentence();
    showRolloutProgress();
}

void MainWindow::onRolloutReportFailed(const RolloutReport::Refusal& refusal)
{
    stopRollout();
    QMessageBox::critical(this, tr("Serienkonfiguration"),
                          tr("Der Bericht kann nicht geschrieben werden:\n%1\n\nDie Serienkonfiguration wurde "
                             "beendet.")
                              .arg(RolloutReport::sentence(refusal)));
}

void MainWindow::showRolloutProgress()
{
    if (!rollout_) {
        rolloutPanel->setGeometry(idleArea);
        rolloutPanel->showIdle();
        return;
    }
    rolloutPanel->setGeometry(runningArea);
    const QString team = teamCounts();
    rolloutPanel->showRunning(rolloutName_, team.isEmpty() ? rolloutCounts() : rolloutCounts() + QLatin1String("   ·   ") + team,
                              rolloutLast_.isEmpty() ? tr("Gerät anschließen und die Konfigurationstaste drücken.")
                                                     : rolloutLast_);
}

QString MainWindow::teamCounts() const
{
    // On a team's record the benches' progress shows beside this one's.
    RouterRecord* record = recorder_ && recorder_->location().isServer() ? recorder_->record() : nullptr;
    if (!record)
        return {};
    const auto summary = record->summary(rolloutStarted_);
    if (!summary || summary->events == 0)
        return {};
    QStringList counts;
    for (const Result result : {Result::Configured, Result::Unchanged, Result::Failed, Result::Refused}) {
        const auto it = summary->results.find(RolloutReport::resultName(result));
        if (it != summary->results.end() && it->second > 0)
            counts << QStringLiteral("%1 %2").arg(it->second).arg(RolloutReport::resultWord(result));
    }
    return tr("Team (%1 Arbeitsplätze): %2").arg(summary->benches.size()).arg(counts.join(QLatin1String(", ")));
}
