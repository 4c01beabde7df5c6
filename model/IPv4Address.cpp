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
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        if (!ok || value < 0 || value > 255)
            return State::Invalid;
    }
    if (parts.size() < 4)
        return State::Incomplete;
    return parts.size() == 4 ? State::Complete : State::Invalid;
}
