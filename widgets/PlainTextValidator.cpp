/*
 * Counts control characters with ConfigurationRules::controlCharacters and weighs them against
 * allowed, a budget textLoaded() sets from the router's text and each user edit can only lower.
 */
#include "PlainTextValidator.h"

#include <model/ConfigurationRules.h>

#include <QLineEdit>

PlainTextValidator::PlainTextValidator(QLineEdit* field)
    : QValidator(field)
{
    // One the user deleted does not come back.
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
        // qMin keeps the budget from rising: with 2 loaded and 1 left after an edit, allowed
        // becomes 1, so typing the deleted one again is Invalid.
        allowed = qMin(allowed, ConfigurationRules::controlCharacters(text));
    });
}

void PlainTextValidator::textLoaded(const QString& text)
{
    allowed = ConfigurationRules::controlCharacters(text);
}

QValidator::State PlainTextValidator::validate(QString& input, int& /*pos*/) const
{
    const int controls = ConfigurationRules::controlCharacters(input);
    if (controls == 0)
        return Acceptable;
    // More than the budget is Invalid and the edit is refused; within it is Intermediate, so the
    // text stays but is not acceptable.
    return controls <= allowed ? Intermediate : Invalid;
}
