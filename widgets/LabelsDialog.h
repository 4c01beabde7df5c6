#pragma once

#include <QDialog>
#include <QPointF>
#include <QString>
#include <QStringList>

class QComboBox;
class QDoubleSpinBox;

// Asks how hand-over labels are printed: on which layout, and how far the whole page is
// moved for a printer that draws off the stickers. Both are remembered in the user's
// settings, so the next sheet comes out on the same printer the same way.
class LabelsDialog : public QDialog
{
    Q_OBJECT

public:
    struct Layout
    {
        QString name;          // as kesp-cli's --layout names it
        QString description;   // what the user reads
    };

    // largestOffset: millimetres either way.
    LabelsDialog(const QVector<Layout>& layouts, double largestOffset, QWidget* parent = nullptr);

    QString layout() const;
    // Millimetres right and down.
    QPointF offset() const;
    // Keeps the choice for the next time.
    void remember() const;

private:
    QComboBox* layout_ = nullptr;
    QDoubleSpinBox* right_ = nullptr;
    QDoubleSpinBox* down_ = nullptr;
};
