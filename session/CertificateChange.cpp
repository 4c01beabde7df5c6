/*
 * Words a certificate change in two ways: English for the command line and report, German for the
 * window. Both pass the serial number through OutsideText because it comes from the router.
 */
#include "CertificateChange.h"

#include <model/OutsideText.h>

QString CertificateChange::text() const
{
    // %2 is the new fingerprint here. The first-seen time is given as UTC ISO text.
    return QStringLiteral("router %1 shows certificate %2, not %3 as first seen %4; nothing was sent "
                          "(--accept-certificate takes the new one)")
        .arg(OutsideText::visible(serialNumber), newFingerprint, knownFingerprint,
             knownSince.toUTC().toString(Qt::ISODate));
}

QString CertificateChange::sentence() const
{
    // The placeholder order differs from text(): %2 is the local first-seen date, followed by the
    // old and the new fingerprint.
    return tr("Das Gerät %1 zeigt ein anderes Zertifikat als beim ersten Mal (%2).\n\nBisher: %3\nJetzt: %4\n\n"
              "Ein ausgetauschtes oder zurückgesetztes Gerät zeigt ein neues Zertifikat; ebenso ein fremdes Gerät, "
              "das sich als dieses ausgibt. Es wurde nichts an das Gerät gesendet.\n\nDem neuen Zertifikat "
              "vertrauen und fortfahren?")
        .arg(OutsideText::visible(serialNumber), knownSince.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")),
             knownFingerprint, newFingerprint);
}
