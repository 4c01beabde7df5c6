#include "IPv4AddressValidator.h"

#include <QStringList>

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
    if (input.isEmpty() && allowEmpty)
        return Acceptable;

    // Parts are judged in order and the first that decides wins, so "1.2.3.4." is
    // Intermediate (the empty fifth part) before the number of parts is looked at.
    const QStringList parts = input.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    for (const QString& part : parts) {
        if (part.size() > 3)
            return Invalid;
        if (part.isEmpty())
            return Intermediate;
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        if (!ok || value < 0 || value > 255)
            return Invalid;
    }
    if (parts.size() < 4)
        return Intermediate;
    return parts.size() == 4 ? Acceptable : Invalid;
}
