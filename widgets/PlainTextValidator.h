#pragma once

#include <QValidator>

// Refuses a text holding a line feed, carriage return, NUL or any other control
// character, whether typed or pasted: the text travels as one line of key=value pairs,
// where a line feed would smuggle in a pair of its own.
class PlainTextValidator : public QValidator
{
    Q_OBJECT

public:
    explicit PlainTextValidator(QObject* parent);

    State validate(QString& input, int& pos) const override;
};
