#pragma once

// How the editor's pages are put together: the shared pieces of its source files, not
// part of its interface.

#include "model/ConfigurationRules.h"

#include <QCheckBox>
#include <QFormLayout>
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
