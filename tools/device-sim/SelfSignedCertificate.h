#pragma once

#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;
typedef struct ssl_ctx_st SSL_CTX;

// The router's certificate: an EC P-256 key and a self-signed certificate whose
// common name is the serial number, made in memory at start-up like a device does on
// first boot. Nothing is written to disk.
class SelfSignedCertificate
{
public:
    // Throws std::runtime_error when OpenSSL refuses a step.
    explicit SelfSignedCertificate(const std::string& commonName);
    ~SelfSignedCertificate();
    SelfSignedCertificate(const SelfSignedCertificate&) = delete;
    SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;

    // Installs certificate and key in a server context; throws on failure.
    void useIn(SSL_CTX* context) const;

    // SHA-256 over the DER certificate, "AB:CD:..." as certificate viewers show it.
    std::string fingerprint() const;

private:
    EVP_PKEY* key_ = nullptr;
    X509* certificate_ = nullptr;
};
