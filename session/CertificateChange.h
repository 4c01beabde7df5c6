#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaType>
#include <QString>

// A router that shows another certificate than the one the record remembers for its
// serial number: a replaced router, a reset one, or someone on the cable pretending to
// be it. Nothing is sent to it before the user (or --accept-certificate) takes the new
// certificate. Says itself in English (kesp-cli, the report) and German (the window).
struct CertificateChange
{
    Q_DECLARE_TR_FUNCTIONS(CertificateChange)

public:
    QString serialNumber;
    QString knownFingerprint;
    QDateTime knownSince;   // UTC: when the remembered one was first seen
    QString newFingerprint;

    bool isEmpty() const { return serialNumber.isEmpty(); }
    // "KR0000001 shows another certificate than the one first seen on ... : ... (was ...)".
    QString text() const;
    QString sentence() const;
};

Q_DECLARE_METATYPE(CertificateChange)
