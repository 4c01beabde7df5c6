/*
 * Builds the label dialog: a layout chooser filled from the caller's list and two millimetre
 * offsets, each preset from the user's settings. The caller reads layout() and offset() from the
 * dialog, and remember() writes the same three values back under the keys the constructor read
 * them from, so the next dialog opens with them. The dialog itself stores nothing until remember()
 * is called.
 */
#include "LabelsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// Settings keys shared by the constructor, which reads them, and remember(), which writes them;
// renaming one loses the stored value.
const QString layoutKey = QStringLiteral("labels/layout");
const QString rightKey = QStringLiteral("labels/offsetRight");
const QString downKey = QStringLiteral("labels/offsetDown");

// A spin box from -largest to +largest in half-millimetre steps with one decimal; the stored value
// is bounded first, so with largest 10 a stored 12 opens as 10.
QDoubleSpinBox* millimetres(double largest, double value, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(-largest, largest);
    box->setSingleStep(0.5);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(qBound(-largest, value, largest));
    return box;
}

} // namespace

LabelsDialog::LabelsDialog(const QVector<Layout>& layouts, double largestOffset, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("labelsDialog"));
    setWindowTitle(tr("Etiketten"));
    const QSettings settings;
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("Je Gerät ein Etikett mit Seriennummer, WLAN-Name, WLAN-Passwort, dem QR-Code zum "
                                "Verbinden und der LAN-Adresse. Die Datei enthält die WLAN-Passwörter und ist nur "
                                "für Ihr Benutzerkonto lesbar."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    layout_ = new QComboBox(this);
    layout_->setObjectName(QStringLiteral("labelsLayout"));
    for (const Layout& choice : layouts)
        layout_->addItem(choice.description, choice.name);
    // findData compares the stored name with each item's data, the layout name; no stored value,
    // or a name no longer offered, gives -1 and falls back to the first layout.
    const int remembered = layout_->findData(settings.value(layoutKey));
    layout_->setCurrentIndex(remembered >= 0 ? remembered : 0);
    form->addRow(tr("Format:"), layout_);

    auto* offsets = new QWidget(this);
    auto* offsetRow = new QHBoxLayout(offsets);
    offsetRow->setContentsMargins(0, 0, 0, 0);
    // Nothing stored means no shift: both offsets default to 0.
    right_ = millimetres(largestOffset, settings.value(rightKey, 0.0).toDouble(), offsets);
    right_->setObjectName(QStringLiteral("labelsOffsetRight"));
    down_ = millimetres(largestOffset, settings.value(downKey, 0.0).toDouble(), offsets);
    down_->setObjectName(QStringLiteral("labelsOffsetDown"));
    offsetRow->addWidget(new QLabel(tr("nach rechts"), offsets));
    offsetRow->addWidget(right_);
    offsetRow->addWidget(new QLabel(tr("nach unten"), offsets));
    offsetRow->addWidget(down_);
    offsets->setToolTip(tr("Für einen Drucker, der neben die Etiketten druckt: verschiebt die ganze Seite um "
                           "so viele Millimeter (negativ: nach links, nach oben)."));
    form->addRow(tr("Versatz:"), offsets);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(tr("Speichern..."));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Width fixed at 480, height taken from the contents so the wrapped intro fits.
    resize(480, sizeHint().height());
}

QString LabelsDialog::layout() const
{
    // Returns the item's data, the name for kesp-cli's --layout, not the description shown in the
    // box.
    return layout_->currentData().toString();
}

QPointF LabelsDialog::offset() const
{
    // x is the shift right, y the shift down; negative values move left or up.
    return {right_->value(), down_->value()};
}

void LabelsDialog::remember() const
{
    // Writes the values shown now, after the user's edits, under the keys the constructor read.
    QSettings settings;
    settings.setValue(layoutKey, layout());
    settings.setValue(rightKey, right_->value());
    settings.setValue(downKey, down_->value());
}
