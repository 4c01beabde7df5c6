/*
 * Dialog for choosing where the record is kept: the default file on this PC, a chosen file, a
 * PostgreSQL address, or nothing. The constructor reads the stored setting string to check one
 * radio button and fill its field. setting() turns the dialog's state back into such a string for
 * the caller to store. updateFields leaves only the field of the chosen option editable.
 */
#include "RecordSettingsDialog.h"

#include <widgets/RecentFolders.h>

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// defaultRecord is only displayed next to the first option and is never returned by setting().
RecordSettingsDialog::RecordSettingsDialog(const QString& setting, const QString& defaultRecord, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("recordSettingsDialog"));
    setWindowTitle(tr("Aufzeichnung"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("Das Konfigurationstool zeichnet auf, was es mit welchem Gerät getan hat, und merkt "
                                "sich das Zertifikat jedes Geräts. PIN, APN-Passwort und WLAN-Passwort werden nie "
                                "aufgezeichnet."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* grid = new QGridLayout;
    standard_ = new QRadioButton(tr("Auf diesem PC"), this);
    standard_->setObjectName(QStringLiteral("recordStandard"));
    auto* standardPath = new QLabel(QDir::toNativeSeparators(defaultRecord), this);
    standardPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    file_ = new QRadioButton(tr("In dieser Datei:"), this);
    file_->setObjectName(QStringLiteral("recordFile"));
    fileName_ = new QLineEdit(this);
    fileName_->setObjectName(QStringLiteral("recordFileName"));
    auto* choose = new QPushButton(QStringLiteral("..."), this);
    choose->setFixedWidth(32);
    server_ = new QRadioButton(tr("In der Datenbank des Teams:"), this);
    server_->setObjectName(QStringLiteral("recordServer"));
    uri_ = new QLineEdit(this);
    uri_->setObjectName(QStringLiteral("recordUri"));
    uri_->setPlaceholderText(QStringLiteral("postgresql://benutzer@server/kesp?sslmode=require"));
    uri_->setToolTip(tr("Das Passwort gehört nicht in die Adresse: Es steht in ~/.pgpass oder in PGPASSWORD."));
    none_ = new QRadioButton(tr("Nichts aufzeichnen"), this);
    none_->setObjectName(QStringLiteral("recordNone"));
    grid->addWidget(standard_, 0, 0);
    grid->addWidget(standardPath, 0, 1, 1, 2);
    grid->addWidget(file_, 1, 0);
    grid->addWidget(fileName_, 1, 1);
    grid->addWidget(choose, 1, 2);
    grid->addWidget(server_, 2, 0);
    grid->addWidget(uri_, 2, 1, 1, 2);
    grid->addWidget(none_, 3, 0);
    layout->addLayout(grid);
    // The button group makes the four options exclusive and reports clicks to updateFields.
    auto* choice = new QButtonGroup(this);
    for (QRadioButton* button : {standard_, file_, server_, none_})
        choice->addButton(button);

    if (setting.isEmpty()) {
        standard_->setChecked(true);
    } else if (setting == QLatin1String(nowhere)) {
        none_->setChecked(true);
    } else if (setting.startsWith(QLatin1String("postgres"), Qt::CaseInsensitive)) {
        server_->setChecked(true);
        uri_->setText(setting);
    } else {
        file_->setChecked(true);
        fileName_->setText(QDir::toNativeSeparators(setting));
    }
    // Qt 5 has buttonClicked(int) beside it.
    connect(choice, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &RecordSettingsDialog::updateFields);
    // DontConfirmOverwrite suppresses the overwrite question, since picking an existing record
    // file is an ordinary choice. The dialog starts in the configuration folder.
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getSaveFileName(
            this, tr("Aufzeichnung wählen"), RecentFolders::folder(RecentFolders::Kind::Configuration),
            tr("Aufzeichnung (*.sqlite)"), nullptr, QFileDialog::DontConfirmOverwrite);
        if (!chosen.isEmpty())
            fileName_->setText(QDir::toNativeSeparators(chosen));
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Called once so the enabled fields match the preselected option before any click.
    updateFields();
    resize(560, sizeHint().height());
}

void RecordSettingsDialog::updateFields()
{
    fileName_->setEnabled(file_->isChecked());
    uri_->setEnabled(server_->isChecked());
}

// A file or server option left with a blank field falls back to an empty string. openRecord reads
// that as the default file, so choosing a file with only spaces records on this PC.
QString RecordSettingsDialog::setting() const
{
    if (none_->isChecked())
        return QLatin1String(nowhere);
    if (file_->isChecked() && !fileName_->text().trimmed().isEmpty())
        return QDir::fromNativeSeparators(fileName_->text().trimmed());
    if (server_->isChecked() && !uri_->text().trimmed().isEmpty())
        return uri_->text().trimmed();
    return {};
}
