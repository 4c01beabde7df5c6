#include "model/IPv4Address.h"

#include <QStringList>

IPv4Address::State IPv4Address::check(const QString& text, bool allowEmpty)
{
    if (text.isEmpty() && allowEmpty)
        return State::Complete;

    // Parts are judged in order and the first that decides wins, so "1.2.3.4." is
    // incomplete (the empty fifth part) before the number of parts is looked at.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    for (const QString& part : parts) {
        if (part.size() > 3)
            return State::Invalid;
        if (part.isEmpty())
            return State::Incomplete;
        // Digits only: the number conversion alone would also take spaces and a sign.
        int value = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return State::Invalid;
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            return State::Invalid;
    }
    if (parts.size() < 4)
        return State::Incomplete;
    return parts.size() == 4 ? State::Complete : State::Invalid;
}
