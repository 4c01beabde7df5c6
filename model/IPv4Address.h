#pragma once

#include <QString>

// Dotted-decimal IPv4 addresses as the address fields take them: four parts of up to
// three digits with values 0 to 255, leading zeros allowed. The check is pure, so the
// fields, the form's validity and the command-line tool judge a text alike.
class IPv4Address
{
public:
    // Incomplete: the text could still grow into an address (a field lets the user type
    // on); Invalid: it never can.
    enum class State { Invalid, Incomplete, Complete };

    // allowEmpty: an empty text counts as complete (optional fields such as gateway and
    // DNS server) instead of incomplete.
    static State check(const QString& text, bool allowEmpty);
    static bool isComplete(const QString& text) { return check(text, false) == State::Complete; }
};
