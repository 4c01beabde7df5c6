/*
 * Owns one OpenSSL key and the X.509 certificate that key signs. The constructor creates a fresh
 * P-256 key and a self-signed certificate. fromPem rebuilds the pair from the text pem() writes,
 * which is key first and then certificate. useIn installs the pair in a server context, and
 * fingerprint hashes the certificate. Every OpenSSL failure becomes a std::runtime_error through
 * fail, which names the step and the first queued OpenSSL error.
 */
#include "SelfSignedCertificate.h"

#include "Digest.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace {

// Only the oldest queued error is reported. The queue is then cleared so that a later failure does
// not report this error again.
[[noreturn]] void fail(const char* step)
{
    char reason[256] = "unknown error";
    if (const unsigned long code = ERR_get_error())
        ERR_error_string_n(code, reason, sizeof reason);
    ERR_clear_error();
    throw std::runtime_error(std::string(step) + ": " + reason);
}

// Used only for OpenSSL calls that return exactly 1 on success.
void check(int result, const char* step)
{
    if (result != 1)
        fail(step);
}

// Ten years, so the certificate outlives any test run and any demo.
constexpr long validSeconds = 10L * 365 * 24 * 3600;

} // namespace

SelfSignedCertificate::SelfSignedCertificate(const std::string& commonName)
{
    key_ = EVP_EC_gen("P-256");
    if (!key_)
        fail("generating the EC P-256 key");
    // If this fails, the key is freed by hand: the try block does not cover this point, and a
    // destructor never runs for a constructor that throws.
    certificate_ = X509_new();
    if (!certificate_) {
        EVP_PKEY_free(key_);
        fail("creating the certificate");
    }
    // Any throw from here on frees both objects before it is passed on, for the same reason.
    try {
        check(X509_set_version(certificate_, X509_VERSION_3), "setting the version");

        // A random positive 64-bit serial, as a device would pick one.
        unsigned char serial[8];
        check(RAND_bytes(serial, sizeof serial), "drawing the serial");
        // The bytes are read big-endian, so clearing the top bit of the first byte keeps the value
        // below 2^63 and the DER integer positive.
        serial[0] &= 0x7F;
        BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
        const bool serialSet =
            number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate_));
        // number is freed on every path, and BN_free does nothing when given null.
        BN_free(number);
        if (!serialSet)
            fail("setting the serial");

        // Valid from an hour ago, so a client whose clock is a little behind accepts it.
        if (!X509_gmtime_adj(X509_getm_notBefore(certificate_), -3600) ||
            !X509_gmtime_adj(X509_getm_notAfter(certificate_), validSeconds))
            fail("setting the validity");

        X509_NAME* name = X509_get_subject_name(certificate_);
        // A length of -1 tells OpenSSL to take commonName up to its terminating NUL.
        check(X509_NAME_add_entry_by_txt(
                  name, "CN", MBSTRING_UTF8,
                  reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0),
              "setting the common name");
        // Making the issuer the same name as the subject is what makes the certificate
        // self-signed.
        check(X509_set_issuer_name(certificate_, name), "setting the issuer");
        check(X509_set_pubkey(certificate_, key_), "setting the public key");
        // X509_sign returns the signature's size, so any value above zero means success.
        if (X509_sign(certificate_, key_, EVP_sha256()) <= 0)
            fail("signing the certificate");
    } catch (...) {
        X509_free(certificate_);
        EVP_PKEY_free(key_);
        throw;
    }
}

SelfSignedCertificate::~SelfSignedCertificate()
{
    X509_free(certificate_);
    EVP_PKEY_free(key_);
}

void SelfSignedCertificate::useIn(SSL_CTX* context) const
{
    check(SSL_CTX_use_certificate(context, certificate_), "installing the certificate");
    check(SSL_CTX_use_PrivateKey(context, key_), "installing the key");
    // This call fails if the installed key does not belong to the installed certificate.
    check(SSL_CTX_check_private_key(context), "matching key and certificate");
}

std::string SelfSignedCertificate::fingerprint() const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // SHA-256 is taken over the DER encoding, so size is 32 and the text has 32 colon-separated
    // pairs.
    if (X509_digest(certificate_, EVP_sha256(), digest, &size) != 1)
        fail("hashing the certificate");
    return Digest::colonHex(digest, size);
}

std::unique_ptr<SelfSignedCertificate> SelfSignedCertificate::fromPem(const std::string& pem)
{
    // The memory BIO is read in order, so the key must come before the certificate, matching the
    // order pem() writes.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    if (!bio)
        fail("reading the stored certificate");
    // If a later step throws, the unique_ptr deletes the object, and the destructor frees whatever
    // was already read; both free functions accept null.
    std::unique_ptr<SelfSignedCertificate> certificate(new SelfSignedCertificate);
    certificate->key_ = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    if (!certificate->key_)
        fail("reading the stored key");
    certificate->certificate_ = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
    if (!certificate->certificate_)
        fail("reading the stored certificate");
    // A PEM that holds a key and a certificate from two different pairs is rejected here.
    check(X509_check_private_key(certificate->certificate_, certificate->key_),
          "matching the stored key and certificate");
    return certificate;
}

std::string SelfSignedCertificate::pem() const
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio)
        fail("writing the certificate");
    // No cipher and no password are given, so the key is written unencrypted.
    check(PEM_write_bio_PrivateKey(bio.get(), key_, nullptr, nullptr, 0, nullptr, nullptr), "writing the key");
    check(PEM_write_bio_X509(bio.get(), certificate_), "writing the certificate");
    char* data = nullptr;
    // data points into the BIO's own buffer, so it is copied into the string before the BIO is
    // freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}
