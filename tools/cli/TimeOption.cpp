/*
 * Reads --since values in ISO 8601 form through Qt and prints record times in UTC.
 */
#include "TimeOption.h"

#include <QDate>

QDateTime TimeOption::parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QDate date = QDate::fromString(trimmed, Qt::ISODate);
    // Only exactly ten characters count as a date alone, which means local midnight. Anything
    // longer goes on to be read as a date and time.
    if (date.isValid() && trimmed.size() == 10)
        return QDateTime(date, QTime(0, 0));
    QString iso = trimmed;
    // A space between date and time becomes the T that ISODate expects: "2026-12-16 10:42" is read
    // as "2026-12-16T10:42".
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    // Qt reads a time without seconds too; a date alone was handled above.
    if (!iso.contains(QLatin1Char('T')))
        return {};
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

QString TimeOption::rule(const char* name)
{
    return QString("--%1 takes a date or a date and time such as 2026-12-16 or 2026-12-16T10:42 (local time, or "
                   "UTC with a final Z)")
        .arg(name);
}

QString TimeOption::shown(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODate);
}
