#pragma once

#include <QString>

#include <optional>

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

    // The address as a number (the first part highest); nothing unless complete.
    static std::optional<quint32> value(const QString& text);
    static QString text(quint32 address);
    // The length of a netmask's run of ones; nothing when the ones are not contiguous
    // from the left (255.0.255.0).
    static std::optional<int> prefixLength(quint32 mask);
};
