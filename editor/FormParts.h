#pragma once

// How the editor's pages are put together: the shared pieces of its source files, not
// part of its interface.

#include "model/ConfigurationRules.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QSpinBox>

namespace FormParts {

// A spacer above and below every form; both expand, so the form sits in the middle.
inline QSpacerItem* pageEdge()
{
    return new QSpacerItem(100, 300, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// A fixed gap between two groups of rows.
inline QSpacerItem* gap(int height)
{
    return new QSpacerItem(100, height, QSizePolicy::Minimum, QSizePolicy::Minimum);
}

inline QFormLayout* createForm(QWidget* page)
{
    page->setFocusPolicy(Qt::ClickFocus);
    auto* form = new QFormLayout(page);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignCenter);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addItem(pageEdge());
    return form;
}

// Adds a labelled row; the label is named after its field so that tests and
// automation find both.
inline QLabel* addRow(QFormLayout* form, const QString& text, QWidget* field)
{
    auto* label = new QLabel(text, field->parentWidget());
    label->setObjectName(field->objectName() + QLatin1String("Label"));
    form->addRow(label, field);
    return label;
}

// The name of the quiet marker beside a field that the user changed (FieldNotes).
inline QString markerName(const QWidget* field)
{
    return field->objectName() + QLatin1String("Changed");
}

// Adds a labelled row for a field that shows a configuration key: beside the field sits
// its marker, empty until the field differs from the router. It takes its room from the
// start, so marking a field never moves the form.
inline QLabel* addFieldRow(QFormLayout* form, const QString& text, QWidget* field)
{
    QWidget* page = field->parentWidget();
    auto* row = new QWidget(page);
    row->setObjectName(field->objectName() + QLatin1String("Row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(field);
    auto* marker = new QLabel(row);
    marker->setObjectName(markerName(field));
    marker->setFixedWidth(QFontMetrics(marker->font()).horizontalAdvance(QChar(0x25CF)) + 2);
    layout->addWidget(marker);
    auto* label = new QLabel(text, page);
    label->setObjectName(field->objectName() + QLatin1String("Label"));
    form->addRow(label, row);
    return label;
}

template<typename Widget>
inline Widget* named(Widget* widget, const char* objectName)
{
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}

inline QCheckBox* checkBox(QWidget* page, const char* objectName, bool checked)
{
    auto* box = named(new QCheckBox(page), objectName);
    box->setChecked(checked);
    return box;
}

inline QLineEdit* lineEdit(QWidget* page, const char* objectName)
{
    return named(new QLineEdit(page), objectName);
}

inline QLineEdit* centredLineEdit(QWidget* page, const char* objectName)
{
    auto* field = lineEdit(page, objectName);
    field->setAlignment(Qt::AlignCenter);
    return field;
}

inline QSpinBox* spinBox(QWidget* page, const char* objectName)
{
    auto* box = named(new QSpinBox(page), objectName);
    box->setRange(0, ConfigurationRules::highestDhcpNumber);
    return box;
}

inline void setBaseColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Base, color);   // all colour groups
    widget->setPalette(palette);
}

} // namespace FormParts
