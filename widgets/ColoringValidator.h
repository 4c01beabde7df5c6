#pragma once

#include <QColor>
#include <QValidator>

class QLineEdit;

// A validator that shows its verdict in the field itself: after every validation the
// line edit's background turns light red unless the text is acceptable. Subclasses
// supply the check in validateInput(). The line edit becomes the parent and owns it.
class ColoringValidator : public QValidator
{
    Q_OBJECT

public:
    explicit ColoringValidator(QLineEdit* lineEdit);
    ~ColoringValidator() override;

    State validate(QString& input, int& pos) const override;
    virtual State validateInput(QString& input, int& pos) const = 0;

    // Gives the field its normal background whatever its text, for fields that are
    // disabled while their text is still incomplete.
    void resetColor();

private:
    void setBaseColor(const QColor& color) const;

    // Read once at construction, before this validator ever recoloured the field.
    QColor normalColor;
};
