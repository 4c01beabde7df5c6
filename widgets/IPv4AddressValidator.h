#pragma once

#include "ColoringValidator.h"

// Dotted-decimal IPv4 addresses by the model's check (IPv4Address). A text that could
// still grow into an address is Intermediate, so the user may type it; anything that
// never can be is Invalid.
class IPv4AddressValidator : public ColoringValidator
{
    Q_OBJECT

public:
    // allowEmpty: an empty text is acceptable (optional fields such as gateway and
    // DNS server) instead of incomplete.
    IPv4AddressValidator(QLineEdit* lineEdit, bool allowEmpty);

    State validateInput(QString& input, int& pos) const override;
    // The check itself, for a text that is not in a field.
    static State check(const QString& text, bool allowEmpty);

private:
    bool allowEmpty;
};
