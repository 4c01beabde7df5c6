/*
 * Builds hand-over labels from the connected router's last-read configuration, or from the
 * roll-out that ended most recently, and writes them as a PDF. The request slots go through
 * askAndWriteLabels, which asks for a layout and offset and then a file name. writeRouterLabels
 * and writeRolloutLabels take those values directly and skip both dialogs. Every path ends in
 * writeLabels, which renders with LabelSheet, reports the count in the editor and opens the file.
 * Roll-out labels exist only while endedRollout_ holds settings, and they are rebuilt from the
 * profile, units table and report files on each request.
 */
#include "MainWindow.h"

#include "AppLog.h"

#include <editor/ConfigurationWidget.h>
#include <labels/LabelLayout.h>
#include <labels/LabelSheet.h>
#include <labels/RolloutLabels.h>
#include <model/OutsideText.h>
#include <model/UnitsTable.h>
#include <widgets/LabelsDialog.h>
#include <widgets/RecentFolders.h>

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

// Hand-over labels from the window: the router at hand's, or those of the roll-out that
// ended last; written as PDF and opened in the system's viewer, from which the
// technician prints.

namespace {

// Always a single label, built from the serial number and the configuration.
QVector<RouterLabel> routerLabels(const RouterWorkflow& workflow)
{
    // What the router holds, as read last: the customer gets what it runs with.
    return {RouterLabel::fromRouter(workflow.device().serialNumber, workflow.configuration())};
}

} // namespace

void MainWindow::onRouterLabelsRequested()
{
    // The suggested file name is the router's serial number with .pdf.
    askAndWriteLabels(routerLabels(workflow_), workflow_.device().serialNumber + QLatin1String(".pdf"));
}

void MainWindow::onRolloutLabelsRequested()
{
    // Without an ended roll-out this does nothing. The suggestion uses the profile's complete base
    // name, so profile shop.v2.json suggests shop.v2.pdf.
    if (endedRollout_)
        askAndWriteLabels(rolloutLabels(), QFileInfo(endedRollout_->profile).completeBaseName() + QLatin1String(".pdf"));
}

bool MainWindow::writeRouterLabels(const QString& fileName, const QString& layout, QPointF offset)
{
    return writeLabels(routerLabels(workflow_), fileName, layout, offset);
}

bool MainWindow::writeRolloutLabels(const QString& fileName, const QString& layout, QPointF offset)
{
    const auto labels = rolloutLabels();
    // Returns false at once when rolloutLabels refused; that refusal has already shown its own
    // warning.
    return labels && writeLabels(*labels, fileName, layout, offset);
}

// Returns nullopt silently when no roll-out has ended. Otherwise it returns nullopt after warning
// which step refused: profile, units table, report or label choice.
std::optional<QVector<RouterLabel>> MainWindow::rolloutLabels()
{
    if (!endedRollout_)
        return std::nullopt;
    // The files are read again as they are now: the report holds every router the
    // roll-out took.
    const RolloutDialog::Settings& settings = *endedRollout_;
    // Logs the English text and shows the translated reason, then returns nullopt so that each
    // step can simply return its result.
    const auto refuse = [this](const QString& why, const QString& logged) -> std::optional<QVector<RouterLabel>> {
        qCInfo(lcApp).noquote() << "labels not written:" << logged;
        QMessageBox::warning(this, tr("Etiketten"), tr("Die Etiketten können nicht geschrieben werden:\n%1").arg(why));
        return std::nullopt;
    };
    ConfigurationFile::Refusal profileRefusal;
    const auto profile = ConfigurationFile::load(settings.profile, profileRefusal);
    if (!profile)
        return refuse(tr("Profil: %1").arg(ConfigurationFile::sentence(profileRefusal)),
                      ConfigurationFile::text(profileRefusal));
    UnitsTable::Refusal unitsRefusal;
    // An empty units path means no table, so an empty UnitsTable stands in rather than a refusal.
    const auto units = settings.units.isEmpty() ? std::optional<UnitsTable>(UnitsTable())
                                                : UnitsTable::load(settings.units, profile->configuration, unitsRefusal);
    if (!units)
        return refuse(tr("Gerätetabelle: %1").arg(UnitsTable::sentence(unitsRefusal)), UnitsTable::text(unitsRefusal));
    RolloutReport report;
    RolloutReport::Refusal reportRefusal;
    if (!report.open(settings.report, reportRefusal))
        return refuse(tr("Bericht: %1").arg(RolloutReport::sentence(reportRefusal)), RolloutReport::text(reportRefusal));
    LabelRefusal refusal;
    auto labels = RolloutLabels::choose(profile->configuration, *units, &report, {}, refusal);
    if (!labels)
        return refuse(refusal.sentence(), refusal.text());
    return labels;
}

bool MainWindow::askAndWriteLabels(const std::optional<QVector<RouterLabel>>& labels, const QString& suggestedName)
{
    // A refused roll-out label set arrives here as nullopt and has already been reported.
    if (!labels)
        return false;
    QVector<LabelsDialog::Layout> layouts;
    for (const QString& name : LabelLayout::names()) {
        // Only the A4 sheet's name gets the sheet description; every other layout name is
        // described as the label roll.
        layouts.append({name, name == LabelLayout::a4Sheet().name()
                                  ? tr("A4-Bogen: 3 × 8 Etiketten, 70 × 37 mm")
                                  : tr("Etikettenrolle: 62 mm breit, Etiketten 29 mm lang")});
    }
    LabelsDialog dialog(layouts, LabelLayout::largestOffset, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog's choice is stored even if the file dialog that follows is cancelled.
    dialog.remember();
    const QString fileName = QFileDialog::getSaveFileName(
        this, tr("Etiketten speichern"), RecentFolders::suggest(RecentFolders::Kind::Labels, suggestedName),
        tr("PDF-Dokument (*.pdf)"));
    if (fileName.isEmpty())
        return false;
    RecentFolders::remember(RecentFolders::Kind::Labels, fileName);
    return writeLabels(*labels, fileName, dialog.layout(), dialog.offset());
}

bool MainWindow::writeLabels(const QVector<RouterLabel>& labels, const QString& fileName, const QString& layoutName,
                             QPointF offset)
{
    // The file dialog asked whether to replace a file of that name.
    LabelRefusal refusal;
    // An unknown layout name and a failed write both end in the same warning, built from whatever
    // the refusal holds.
    const auto layout = LabelLayout::named(layoutName);
    if (!layout
        || !LabelSheet::write(fileName, labels, *layout, offset, LabelSheet::Existing::Replace, refusal)) {
        qCInfo(lcApp).noquote() << "labels not written:" << refusal.text(fileName);
        QMessageBox::warning(this, tr("Etiketten"),
                             tr("Die Etiketten können nicht geschrieben werden:\n%1").arg(refusal.sentence(fileName)));
        return false;
    }
    qCInfo(lcApp) << labels.size() << "labels written to" << fileName;
    const QString name = OutsideText::visible(QFileInfo(fileName).fileName());
    // One label gets the singular wording; any other count, e.g. 12, gives "12 Etiketten in
    // name.pdf gespeichert".
    editor->showOutcome(labels.size() == 1 ? tr("1 Etikett in %1 gespeichert.").arg(name)
                                           : tr("%1 Etiketten in %2 gespeichert.").arg(labels.size()).arg(name));
    // The technician prints from the system's viewer.
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    return true;
}
