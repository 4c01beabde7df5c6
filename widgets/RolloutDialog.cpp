/*
 * Collects the roll-out's three files and the auto-apply choice. fileField builds each file line
 * with its "..." button, which opens the file dialog at the line's current text or the kind's
 * recent folder and writes the choice back in native separators. updateStartButton runs on every
 * change of the profile and report lines and keeps Start enabled only while both hold text.
 * settings() returns the trimmed texts converted back to Qt's forward slashes.
 */
#include "RolloutDialog.h"

#include "RecentFolders.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RolloutDialog::RolloutDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("rolloutDialog"));
    setWindowTitle(tr("Serienkonfiguration"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("Jedes Gerät, das sich meldet, erhält die Werte des Profils und, aus der "
                                "Gerätetabelle, seine eigenen. Was mit welchem Gerät geschah, steht danach im "
                                "Bericht."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    // Filters in Qt's "description (*.ext)" form; the units table and the report share the CSV
    // one.
    const QString json = tr("KESP Rovured Konfiguration (*.json)");
    const QString csv = tr("CSV-Tabelle (*.csv)");
    // The last argument picks an open dialog, for a file that must exist, or a save dialog; only
    // the report may be a new file.
    profile_ = fileField(tr("Profil wählen"), json, RecentFolders::Kind::Configuration, false);
    profile_->setObjectName(QStringLiteral("rolloutProfile"));
    profile_->setPlaceholderText(tr("eine mit „Konfiguration speichern...“ gespeicherte Datei"));
    profile_->setToolTip(tr("Eine Konfigurationsdatei, die das Konfigurationstool gespeichert hat (Erweitert → "
                            "Konfiguration speichern...): was jedes Gerät erhält."));
    units_ = fileField(tr("Gerätetabelle wählen"), csv, RecentFolders::Kind::Table, false);
    units_->setObjectName(QStringLiteral("rolloutUnits"));
    units_->setPlaceholderText(tr("Seriennummer und eigene Werte je Gerät, optional"));
    report_ = fileField(tr("Bericht wählen"), csv, RecentFolders::Kind::Report, true);
    report_->setObjectName(QStringLiteral("rolloutReport"));
    report_->setPlaceholderText(tr("neue Datei, oder der Bericht einer früheren Serienkonfiguration"));
    // fileField puts each line into a row with its button; the form takes that row, reached as the
    // line's parent.
    form->addRow(tr("Profil:"), profile_->parentWidget());
    form->addRow(tr("Gerätetabelle:"), units_->parentWidget());
    form->addRow(tr("Bericht:"), report_->parentWidget());
    layout->addLayout(form);

    autoApply_ = new QCheckBox(tr("Automatisch anwenden"), this);
    autoApply_->setObjectName(QStringLiteral("rolloutAutoApply"));
    autoApply_->setToolTip(tr("Jedes Gerät wird ohne Klick auf \"Anwenden\" geschrieben."));
    layout->addWidget(autoApply_);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setText(tr("Starten"));
    buttons_->button(QDialogButtonBox::Cancel)->setText(tr("Abbrechen"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons_);
    // The units line is optional, so only these two decide whether Start is enabled.
    for (QLineEdit* edit : {profile_, report_})
        connect(edit, &QLineEdit::textChanged, this, &RolloutDialog::updateStartButton);
    // Run once so Start begins disabled, with its tooltip, before any text changes.
    updateStartButton();
    resize(520, sizeHint().height());
}

QLineEdit* RolloutDialog::fileField(const QString& caption, const QString& filter, RecentFolders::Kind kind,
                                    bool save)
{
    // The row is a child of the dialog, so the dialog owns the row, the line and the button.
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit(row);
    auto* choose = new QPushButton(QStringLiteral("..."), row);
    choose->setFixedWidth(32);
    layout->addWidget(edit);
    layout->addWidget(choose);
    connect(choose, &QPushButton::clicked, this, [this, edit, caption, filter, kind, save] {
        // A filled line starts the dialog at that file; an empty one at the kind's last folder, or
        // home.
        const QString start = edit->text().isEmpty() ? RecentFolders::folder(kind) : edit->text();
        // A report may be new or one to continue; the save dialog's question whether to
        // replace it would mislead, as rows are added, never replaced.
        const QString chosen = save ? QFileDialog::getSaveFileName(this, caption, start, filter, nullptr,
                                                                   QFileDialog::DontConfirmOverwrite)
                                    : QFileDialog::getOpenFileName(this, caption, start, filter);
        // An empty result means the dialog was cancelled; the line and the stored folder stay as
        // they were.
        if (chosen.isEmpty())
            return;
        RecentFolders::remember(kind, chosen);
        // Shown with the platform's separators, backslashes on Windows; settings() converts them
        // back.
        edit->setText(QDir::toNativeSeparators(chosen));
    });
    return edit;
}

void RolloutDialog::updateStartButton()
{
    // Trimmed, so a line of only spaces counts as empty.
    const bool profile = !profile_->text().trimmed().isEmpty();
    const bool report = !report_->text().trimmed().isEmpty();
    QPushButton* start = buttons_->button(QDialogButtonBox::Ok);
    start->setEnabled(profile && report);
    // A grey button says what it waits for.
    start->setToolTip(profile && report ? QString()
                      : !profile && !report
                          ? tr("Wählen Sie zuerst das Profil und die Datei für den Bericht.")
                          : !profile ? tr("Wählen Sie zuerst das Profil.")
                                     : tr("Wählen Sie zuerst die Datei für den Bericht."));
}

RolloutDialog::Settings RolloutDialog::settings() const
{
    // In the order of Settings' fields: profile, units, report, autoApply; an empty units line
    // stays empty.
    return {QDir::fromNativeSeparators(profile_->text().trimmed()), QDir::fromNativeSeparators(units_->text().trimmed()),
            QDir::fromNativeSeparators(report_->text().trimmed()), autoApply_->isChecked()};
}
