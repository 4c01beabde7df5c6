#pragma once

#include "SelfSignedCertificate.h"

#include <memory>
#include <string>

// Where the simulator keeps each serial number's certificate between runs, as a router
// keeps the one it made on first boot: a program that remembers a router's certificate
// sees the same one when the simulator starts again, and another only when one is asked
// for (--new-certificate), as after a router's reset.
//
// One file per serial number, FOLDER/SERIAL.pem (characters other than letters, digits,
// '-' and '_' written as %XX), holding the private key and the certificate, readable by
// its owner only, in a folder made for the owner only.
class CertificateStore
{
public:
    // $XDG_DATA_HOME/kesp-device-sim/certificates, or ~/.local/share/...; empty when
    // neither variable is set.
    static std::string defaultFolder();

    explicit CertificateStore(std::string folder) : folder_(std::move(folder)) {}

    // The serial number's certificate: the stored one, or a new one that is then stored
    // (renew: always a new one, replacing the stored one). Two simulators starting for
    // the same serial at once agree on one. Throws std::runtime_error saying why.
    std::unique_ptr<SelfSignedCertificate> obtain(const std::string& serial, bool renew) const;

    std::string fileFor(const std::string& serial) const;

private:
    std::string folder_;
};
