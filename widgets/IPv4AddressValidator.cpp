/*
 * Maps the three states of IPv4Address::check onto QValidator states so that ColoringValidator
 * colours the field; the static check() lets callers test a text without a field.
 */
#include "IPv4AddressValidator.h"

#include <model/IPv4Address.h>

IPv4AddressValidator::IPv4AddressValidator(QLineEdit* lineEdit, bool allowEmpty)
    : ColoringValidator(lineEdit)
    , allowEmpty(allowEmpty)
{
}

QValidator::State IPv4AddressValidator::validateInput(QString& input, int& /*pos*/) const
{
    return check(input, allowEmpty);
}

QValidator::State IPv4AddressValidator::check(const QString& input, bool allowEmpty)
{
    switch (IPv4Address::check(input, allowEmpty)) {
    case IPv4Address::State::Complete:
        return Acceptable;
    case IPv4Address::State::Incomplete:
        return Intermediate;
    case IPv4Address::State::Invalid:
        break;
    }
    return Invalid;
}
