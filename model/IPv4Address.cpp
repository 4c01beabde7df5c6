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

std::optional<quint32> IPv4Address::value(const QString& text)
{
    if (!isComplete(text))
        return std::nullopt;
    quint32 address = 0;
    for (const QString& part : text.split(QLatin1Char('.')))
        address = (address << 8) | part.toUInt();
    return address;
}

QString IPv4Address::text(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

std::optional<int> IPv4Address::prefixLength(quint32 mask)
{
    int length = 0;
    while (length < 32 && (mask & (0x80000000u >> length)))
        ++length;
    const quint32 contiguous = length == 0 ? 0 : ~quint32(0) << (32 - length);
    if (mask != contiguous)
        return std::nullopt;
    return length;
}
