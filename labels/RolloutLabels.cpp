/*
 * Picks the routers to label from the units table, narrowed by a roll-out report and by the serial
 * numbers asked for when either is given. It then builds each label from the values the table
 * gives for the profile. Any failing step sets the refusal and returns nothing, so the caller gets
 * the whole set or none.
 */
#include "labels/RolloutLabels.h"

#include <model/OutsideText.h>

#include <QHash>

std::optional<QVector<RouterLabel>> RolloutLabels::choose(const ConfigurationMap& profile, const UnitsTable& units,
                                                          const RolloutReport* report,
                                                          const QStringList& serialNumbers, LabelRefusal& refusal)
{
    // Refusals raised here carry at most a serial number, never a subject.
    const auto refuse = [&](LabelRefusal::Problem problem, const QString& serial = {}) {
        refusal = {problem, serial};
        return std::nullopt;
    };

    QStringList candidates = units.serialNumbers();
    if (report) {
        // The report holds serial numbers as they were shown (escaped); the table as
        // they are.
        QHash<QString, QString> byShown;
        // Maps each serial's visible form back to the table's own serial, so a report row finds
        // the table entry it was written from.
        for (const QString& serial : units.serialNumbers())
            byShown.insert(OutsideText::visible(serial), serial);
        candidates.clear();
        // The report's done rows decide both which routers are labelled and in what order.
        for (const QString& shown : report->doneInOrder()) {
            const auto it = byShown.constFind(shown);
            // A roll-out with this table skips a router it does not hold: a report that
            // says otherwise belongs to another table.
            if (it == byShown.cend())
                return refuse(LabelRefusal::Problem::NotInTable, shown);
            candidates << it.value();
        }
    }

    QStringList chosen = candidates;
    // Every serial asked for is checked before any choosing, so one bad serial refuses the whole
    // set. The chosen list then follows the candidates' order, not the order asked for.
    if (!serialNumbers.isEmpty()) {
        for (const QString& serial : serialNumbers) {
            if (!units.holds(serial))
                return refuse(LabelRefusal::Problem::NotInTable, serial);
            if (!candidates.contains(serial))
                return refuse(LabelRefusal::Problem::NotDone, serial);
        }
        chosen.clear();
        for (const QString& serial : candidates) {
            if (serialNumbers.contains(serial))
                chosen << serial;
        }
    }
    if (chosen.isEmpty())
        return refuse(LabelRefusal::Problem::NoRouters);

    QVector<RouterLabel> labels;
    labels.reserve(chosen.size());
    for (const QString& serial : chosen) {
        // fromPlannedValues sets the refusal itself, naming the serial and the missing key.
        auto label = RouterLabel::fromPlannedValues(serial, units.valuesFor(profile, serial), refusal);
        if (!label)
            return std::nullopt;
        labels.push_back(std::move(*label));
    }
    refusal = {};
    return labels;
}
