/*
 * Turns a RecordClaim into the one line a roll-out says about a passed-over serial number, in
 * English through text() and in German through sentence(). Serial numbers, bench names and results
 * are passed through OutsideText::visible before they are shown. A claim that was taken, or that
 * could not be recorded, gives an empty string from both methods.
 */
#include "RecordClaim.h"

#include <model/OutsideText.h>

namespace {

// The time of day for today's claims, with the date for older ones, in local time.
QString shownTime(const QDateTime& time)
{
    // Compared against today's local date. A claim made today at 10:42:05 shows "10:42:05", and
    // one made the day before shows "yyyy-MM-dd HH:mm:ss".
    const QDateTime local = time.toLocalTime();
    return local.date() == QDate::currentDate() ? local.toString(QStringLiteral("HH:mm:ss"))
                                                : local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The host's name and the process: two roll-outs may run on one host.
QString bench(const RecordClaim& claim, const char* process = "process")
{
    // For example, bench-2 with process 4711 gives "bench-2 (process 4711)"; the German callers
    // pass "Prozess" as the word.
    return QStringLiteral("%1 (%2 %3)").arg(OutsideText::visible(claim.workstation), QLatin1String(process),
                                            QString::number(claim.process));
}

} // namespace

QString RecordClaim::text() const
{
    const QString serial = OutsideText::visible(serialNumber);
    switch (verdict) {
    case Verdict::HeldElsewhere:
        return QStringLiteral("%1: taken by %2 at %3; not configured").arg(serial, bench(*this), shownTime(since));
    case Verdict::Done:
        return QStringLiteral("%1: %2 by %3 at %4; not configured again (--again takes it)")
            .arg(serial, OutsideText::visible(result), bench(*this), shownTime(since));
    case Verdict::Taken:
    case Verdict::NotRecorded:
        break;
    }
    return {};
}

QString RecordClaim::sentence() const
{
    const QString serial = OutsideText::visible(serialNumber);
    switch (verdict) {
    case Verdict::HeldElsewhere:
        // The sentence places %3 before %2, but arg fills markers by number, so the bench still
        // lands at %2 and the time at %3.
        return tr("%1 wird seit %3 an %2 konfiguriert und hier übergangen.")
            .arg(serial, bench(*this, "Prozess"), shownTime(since));
    case Verdict::Done:
        return tr("%1 wurde schon um %3 an %2 konfiguriert und hier übergangen.")
            .arg(serial, bench(*this, "Prozess"), shownTime(since));
    case Verdict::Taken:
    case Verdict::NotRecorded:
        break;
    }
    return {};
}
