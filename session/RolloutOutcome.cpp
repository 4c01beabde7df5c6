/*
 * Builds the outcome of one router from a cause and its detail, and turns it into the report's
 * English reason, a one-line summary and the window's German sentence. The constructor fills the
 * row from the device and maps the cause to a result. Each factory stores its detail first and
 * only then calls reason() into row_.reason, because reason() formats that detail. withYesHint()
 * sets its flag and computes the reason again. The router's serial, model and firmware go through
 * OutsideText::visible wherever they appear in these texts.
 */
#include "RolloutOutcome.h"

#include <model/OutsideText.h>

using Result = RolloutReport::Result;

namespace {

// Done maps to Configured here, and done() lowers it to Unchanged when nothing changed. The four
// causes that break out of the switch, and any value not listed, end as Failed.
Result resultOf(RolloutOutcome::Why why)
{
    using Why = RolloutOutcome::Why;
    switch (why) {
    case Why::Done:
        return Result::Configured;
    case Why::NotInTable:
        return Result::Skipped;
    case Why::OtherModel:
    case Why::FirmwareTooNew:
    case Why::FirmwareUnofficial:
    case Why::CertificateChanged:
        return Result::Refused;
    case Why::PlanBreaksRule:
    case Why::NotTaken:
    case Why::Link:
    case Why::Interrupted:
        break;
    }
    return Result::Failed;
}

} // namespace

RolloutOutcome::RolloutOutcome(const DeviceIdentity& device, Why why)
    : device_(device)
    , why_(why)
{
    row_.serialNumber = device.serialNumber;
    row_.model = device.model;
    row_.firmwareRevision = device.firmwareRevision;
    row_.result = resultOf(why);
}

RolloutOutcome RolloutOutcome::done(const DeviceIdentity& device, bool changed)
{
    RolloutOutcome outcome(device, Why::Done);
    // Overrides the Configured the constructor chose; for example, a router whose plan was empty
    // ends as Unchanged.
    outcome.row_.result = changed ? Result::Configured : Result::Unchanged;
    return outcome;
}

RolloutOutcome RolloutOutcome::notInTable(const DeviceIdentity& device)
{
    RolloutOutcome outcome(device, Why::NotInTable);
    // The reason is computed only after why_ is set by the constructor, since reason() switches on
    // it.
    outcome.row_.reason = outcome.reason();
    return outcome;
}

RolloutOutcome RolloutOutcome::otherModel(const DeviceIdentity& device, const QString& profileModel)
{
    RolloutOutcome outcome(device, Why::OtherModel);
    // Must be set before reason(), which puts the profile's model into the text.
    outcome.profileModel_ = profileModel;
    outcome.row_.reason = outcome.reason();
    return outcome;
}

RolloutOutcome RolloutOutcome::firmwareRefused(const DeviceIdentity& device, bool tooNew)
{
    // tooNew picks between the two firmware causes; both map to Refused.
    RolloutOutcome outcome(device, tooNew ? Why::FirmwareTooNew : Why::FirmwareUnofficial);
    outcome.row_.reason = outcome.reason();
    return outcome;
}

RolloutOutcome RolloutOutcome::planBreaksRule(const DeviceIdentity& device, const RuleBreak& broken)
{
    RolloutOutcome outcome(device, Why::PlanBreaksRule);
    outcome.ruleBreak_ = broken;
    outcome.row_.reason = outcome.reason();
    return outcome;
}

RolloutOutcome RolloutOutcome::notTaken(const DeviceIdentity& device, const QStringList& keys)
{
    RolloutOutcome outcome(device, Why::NotTaken);
    outcome.keys_ = keys;
    outcome.row_.reason = outcome.reason();
    return outcome;
}

RolloutOutcome RolloutOutcome::link(const DeviceIdentity& device, const LinkProblem& problem)
{
    RolloutOutcome outcome(device, Why::Link);
    // An empty problem is replaced by LinkProblem::lost(), so the reason comes from that problem
    // rather than from an empty one.
    outcome.problem_ = problem.isEmpty() ? LinkProblem::lost() : problem;
    outcome.row_.reason = outcome.reason();
    return outcome;
}

RolloutOutcome RolloutOutcome::interrupted(const DeviceIdentity& device)
{
    RolloutOutcome outcome(device, Why::Interrupted);
    outcome.row_.reason = outcome.reason();
    return outcome;
}

RolloutOutcome RolloutOutcome::certificateChanged(const DeviceIdentity& device, const CertificateChange& change)
{
    RolloutOutcome outcome(device, Why::CertificateChanged);
    outcome.certificate_ = change;
    outcome.row_.reason = outcome.reason();
    return outcome;
}

RolloutOutcome& RolloutOutcome::withYesHint()
{
    yesHint_ = true;
    // Recomputed because the flag changes the text; only OtherModel and FirmwareUnofficial append
    // the hint, so for other causes the reason stays the same.
    row_.reason = reason();
    return *this;
}

QString RolloutOutcome::reason() const
{
    const QString firmware = OutsideText::visible(device_.firmwareRevision);
    // For example, an unofficial firmware with the hint reads "firmware X is not an official
    // release (--yes takes it)".
    const QString yes = yesHint_ ? QStringLiteral(" (--yes takes it)") : QString();
    switch (why_) {
    case Why::Done:
        // Done has no reason; line() shows the signal instead.
        return {};
    case Why::NotInTable:
        return QStringLiteral("not in the units table; not configured");
    case Why::OtherModel:
        return QStringLiteral("the profile was saved from a %1, this router is a %2")
                   .arg(OutsideText::visible(profileModel_), OutsideText::visible(device_.model))
            + yes;
    case Why::FirmwareTooNew:
        return QStringLiteral("firmware %1 is newer than this tool knows").arg(firmware);
    case Why::FirmwareUnofficial:
        return QStringLiteral("firmware %1 is not an official release").arg(firmware) + yes;
    case Why::PlanBreaksRule:
        return ruleBreak_.text() + QStringLiteral("; nothing was written");
    case Why::NotTaken:
        return QStringLiteral("the router did not take %1").arg(OutsideText::visible(keys_.join(QStringLiteral(", "))));
    case Why::Link:
        return problem_.text();
    case Why::Interrupted:
        return QStringLiteral("interrupted (Ctrl-C)");
    case Why::CertificateChanged:
        // The date the record first saw the certificate, converted to UTC and written in ISO
        // format.
        return QStringLiteral("it shows another certificate than the one first seen %1; nothing was sent")
            .arg(certificate_.knownSince.toUTC().toString(Qt::ISODate));
    }
    // Reached only for a value outside the enum.
    return {};
}

QString RolloutOutcome::line() const
{
    QString line = OutsideText::visible(row_.serialNumber) + QStringLiteral(": ") + RolloutReport::resultName(row_.result);
    const int keys = int(row_.keysWritten.size());
    if (row_.result == Result::Configured)
        line += QStringLiteral(", %1 %2").arg(keys).arg(keys == 1 ? QStringLiteral("key") : QStringLiteral("keys"));
    if (row_.result == Result::Configured || row_.result == Result::Unchanged)
        line += row_.rssi.isEmpty() ? QStringLiteral(", no signal") : QStringLiteral(", %1 dBm").arg(row_.rssi);
    else if (!row_.reason.isEmpty())
        line += QStringLiteral(": ") + row_.reason;
    return line;
}

QString RolloutOutcome::sentence() const
{
    const QString serial = OutsideText::visible(row_.serialNumber);
    const QString firmware = OutsideText::visible(device_.firmwareRevision);
    // The prompt for the next router is added only after a successful router.
    const QString next = tr("Nächstes Gerät anschließen und die Konfigurationstaste drücken.");
    switch (why_) {
    case Why::Done:
        // Unchanged and configured share the Done cause and are told apart by the row's result.
        return (row_.result == Result::Unchanged ? tr("%1 unverändert.") : tr("%1 konfiguriert.")).arg(serial)
            + QLatin1Char(' ') + next;
    case Why::NotInTable:
        return tr("%1 steht nicht in der Gerätetabelle und wird nicht konfiguriert.").arg(serial);
    case Why::OtherModel:
        return tr("%1 abgelehnt: Das Profil stammt von einem %2, dies ist ein %3.")
            .arg(serial, OutsideText::visible(profileModel_), OutsideText::visible(device_.model));
    case Why::FirmwareTooNew:
        return tr("%1 abgelehnt: ").arg(serial)
            + tr("Die Firmware %1 ist neuer, als dieses Konfigurationstool kennt.").arg(firmware);
    case Why::FirmwareUnofficial:
        return tr("%1 abgelehnt: ").arg(serial) + tr("Die Firmware %1 ist keine offizielle Version.").arg(firmware);
    case Why::PlanBreaksRule:
        return tr("%1 fehlgeschlagen: Der Wert von %2 wird nicht angenommen. %3")
            .arg(serial, OutsideText::visible(ruleBreak_.key()), ruleBreak_.sentence());
    case Why::NotTaken:
        return tr("%1 fehlgeschlagen: Das Gerät hat %2 nicht übernommen.")
            .arg(serial, OutsideText::visible(keys_.join(QStringLiteral(", "))));
    case Why::Link:
        return tr("%1 fehlgeschlagen: %2").arg(serial, problem_.sentence());
    case Why::Interrupted:
        return tr("%1 fehlgeschlagen: Die Serienkonfiguration wurde unterbrochen.").arg(serial);
    case Why::CertificateChanged:
        return tr("%1 abgelehnt: Das Gerät zeigt ein anderes Zertifikat als beim ersten Mal; es wurde nichts "
                  "gesendet.")
            .arg(serial);
    }
    return {};
}
