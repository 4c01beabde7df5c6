#include "PlainTextValidator.h"

#include <model/ConfigurationRules.h>

PlainTextValidator::PlainTextValidator(QObject* parent)
    : QValidator(parent)
{
}

QValidator::State PlainTextValidator::validate(QString& input, int& /*pos*/) const
{
    return ConfigurationRules::hasControlCharacter(input) ? Invalid : Acceptable;
}
