/*
 * Turns a refusal into a message for the user in two forms. text builds an English line that
 * starts with the serial number and a colon. sentence builds a German sentence, passed through tr,
 * that places the serial number inside it. Both escape the serial number and the file name with
 * OutsideText::visible first, and both give an empty string for Problem::None.
 */
#include "labels/LabelRefusal.h"

#include <model/OutsideText.h>

QString LabelRefusal::text(const QString& fileName) const
{
    // What came from a table, a report or the user is shown escaped.
    const QString router = OutsideText::visible(serialNumber) + QStringLiteral(": ");
    const QString file = OutsideText::visible(fileName);
    switch (problem) {
    case Problem::None:
        return {};
    // subject names the value that neither the profile nor the table held.
    case Problem::UnknownValue:
        return router
               + QStringLiteral("neither the profile nor the units table holds %1, which the label shows "
                                "(a profile saved without --with-secrets leaves the WiFi key out)")
                     .arg(subject);
    case Problem::NotInTable:
        return router + QStringLiteral("not in the units table");
    case Problem::NotDone:
        return router + QStringLiteral("the report does not name it configured or unchanged");
    case Problem::NoRouters:
        // No router is involved, so the serial-number prefix is left off.
        return QStringLiteral("no router to label");
    case Problem::SerialNotCode128:
        return router + QStringLiteral("a Code 128 carries only printable ASCII characters in a serial number");
    case Problem::SerialTooLong:
        return router + QStringLiteral("the serial number is too long for a Code 128 on this label");
    case Problem::WifiCodeTooLong:
        return router + QStringLiteral("the WiFi name and key are too long for a QR code on this label");
    case Problem::TextTooLong:
        return router + QStringLiteral("the WiFi name and key are too long for this label");
    case Problem::Exists:
        // The file problems name the escaped file, not the router.
        return QStringLiteral("%1 exists already; --force replaces it").arg(file);
    case Problem::SymbolicLink:
        return QStringLiteral("%1 is a symbolic link; give the file itself").arg(file);
    case Problem::CannotWrite:
        // subject holds the reason the write failed.
        return QStringLiteral("cannot write %1: %2").arg(file, subject);
    }
    // Reached only for a problem value that no case lists.
    return {};
}

QString LabelRefusal::sentence(const QString& fileName) const
{
    // No prefix here: each sentence puts the router's name where its grammar wants it.
    const QString router = OutsideText::visible(serialNumber);
    const QString file = OutsideText::visible(fileName);
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::UnknownValue:
        // .arg(router, subject) fills %1 and %2 in one pass, so a "%2" inside an escaped serial
        // number stays as text rather than being replaced by subject.
        return tr("Für %1 ist %2 weder im Profil noch in der Gerätetabelle; das Etikett braucht den Wert.")
            .arg(router, subject);
    case Problem::NotInTable:
        return tr("%1 steht nicht in der Gerätetabelle.").arg(router);
    case Problem::NotDone:
        return tr("%1 ist laut Bericht nicht konfiguriert.").arg(router);
    case Problem::NoRouters:
        return tr("Es gibt kein Gerät, für das ein Etikett zu drucken wäre.");
    case Problem::SerialNotCode128:
        return tr("Die Seriennummer %1 enthält Zeichen, die ein Strichcode nicht darstellen kann.").arg(router);
    case Problem::SerialTooLong:
        return tr("Die Seriennummer %1 ist für den Strichcode auf diesem Etikett zu lang.").arg(router);
    case Problem::WifiCodeTooLong:
        return tr("WLAN-Name und Schlüssel von %1 sind für den QR-Code auf diesem Etikett zu lang.").arg(router);
    case Problem::TextTooLong:
        return tr("WLAN-Name und Schlüssel von %1 passen nicht auf dieses Etikett.").arg(router);
    case Problem::Exists:
        return tr("Die Datei %1 gibt es schon.").arg(file);
    case Problem::SymbolicLink:
        return tr("Unter dem Namen %1 steht eine symbolische Verknüpfung.").arg(file);
    case Problem::CannotWrite:
        return tr("Die Datei %1 konnte nicht geschrieben werden: %2").arg(file, subject);
    }
    // Reached only for a value no case lists, as in text.
    return {};
}
