#pragma once

#include <QByteArray>

#include <string>

// A device's firmware revision as it announces it, e.g. "2.0.0" or "2.0.0-beta2.17":
// major.minor.patch, then an optional pre-release after "-" and an optional build text
// after the next ".". Parsing never fails; whatever cannot be read stays absent
// (numbers -1, texts empty), and only a version with all three numbers is valid.
class FirmwareVersion
{
public:
    explicit FirmwareVersion(const QByteArray& text);
    explicit FirmwareVersion(const std::string& text);
    // Without this, a literal such as "2.0.0-beta1" would be ambiguous between the two.
    explicit FirmwareVersion(const char* text);

    bool isValid() const;

    // Valid versions come before invalid ones; then the numbers decide; a pre-release
    // comes before its release; a version with a build text after the same one without.
    // Texts compare byte by byte, so "beta10" comes before "beta2".
    bool operator<(const FirmwareVersion& other) const;

    int major = -1;
    int minor = -1;
    int patch = -1;
    QByteArray preRelease;
    QByteArray build;
};
