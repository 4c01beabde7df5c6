#pragma once

#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;
typedef struct ssl_ctx_st SSL_CTX;

// The router's certificate: an EC P-256 key and a self-signed certificate whose
// common name is the serial number, made like a device makes it on first boot. A device
// keeps it from then on; CertificateStore keeps it for the simulator.
class SelfSignedCertificate
{
public:
    // A new key and certificate. Throws std::runtime_error when OpenSSL refuses a step.
    explicit SelfSignedCertificate(const std::string& commonName);
    // The key and certificate of pem() read back; throws std::runtime_error when the
    // text holds no such pair or key and certificate do not belong together.
    static std::unique_ptr<SelfSignedCertificate> fromPem(const std::string& pem);
    ~SelfSignedCertificate();
    SelfSignedCertificate(const SelfSignedCertificate&) = delete;
    SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;

    // Installs certificate and key in a server context; throws on failure.
    void useIn(SSL_CTX* context) const;

    // SHA-256 over the DER certificate, "AB:CD:..." as certificate viewers show it.
    std::string fingerprint() const;

    // The private key (PKCS#8, unencrypted) and the certificate, both PEM.
    std::string pem() const;

private:
    SelfSignedCertificate() = default;

    EVP_PKEY* key_ = nullptr;
    X509* certificate_ = nullptr;
};
