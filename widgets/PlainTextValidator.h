#pragma once

#include <QValidator>

class QLineEdit;

// Refuses a line feed, carriage return, NUL or any other control character typed or
// pasted into the field: the text travels as one line of key=value pairs, where a line
// feed would smuggle in a pair of its own. A value the router sent with such characters
// (a carriage return at the end of an APN) still shows, and the user can edit it and
// take them out; it is only not acceptable while they remain. The validator becomes a
// child of the field.
class PlainTextValidator : public QValidator
{
    Q_OBJECT

public:
    explicit PlainTextValidator(QLineEdit* field);

    State validate(QString& input, int& pos) const override;

    // The field now shows a text from the router: as many control characters as it
    // holds may stay while the user edits, none may be added.
    void textLoaded(const QString& text);

private:
    int allowed = 0;
};
