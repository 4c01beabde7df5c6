/*
 * validate() runs the subclass's validateInput() and then sets the parent line edit's Base colour:
 * the invalid colour for text that is not acceptable in an enabled field, otherwise the colour
 * captured at construction. resetColor() restores that colour without validating.
 */
#include "ColoringValidator.h"

#include "KespColors.h"

#include <QLineEdit>
#include <QPalette>

ColoringValidator::ColoringValidator(QLineEdit* lineEdit)
    : QValidator(lineEdit)
    , normalColor(lineEdit->palette().color(QPalette::Active, QPalette::Base))
{
}

ColoringValidator::~ColoringValidator() = default;

QValidator::State ColoringValidator::validate(QString& input, int& pos) const
{
    const State state = validateInput(input, pos);

    // A disabled field cannot be corrected, so it is never shown as wrong.
    const QWidget* field = qobject_cast<const QWidget*>(parent());
    const bool marked = field && field->isEnabled() && state != Acceptable;
    setBaseColor(marked ? KespColors::invalidInput : normalColor);
    return state;
}

void ColoringValidator::resetColor()
{
    setBaseColor(normalColor);
}

void ColoringValidator::setBaseColor(const QColor& color) const
{
    // Without a widget parent there is nothing to colour.
    QWidget* field = qobject_cast<QWidget*>(parent());
    if (!field)
        return;
    QPalette palette = field->palette();
    palette.setBrush(QPalette::Base, QBrush(color));
    field->setPalette(palette);
}
