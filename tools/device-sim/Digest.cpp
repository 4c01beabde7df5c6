/*
 * Turns bytes into hex text: `sha256Hex` hashes them with OpenSSL and gives lowercase hex, while
 * `colonHex` prints raw bytes as uppercase pairs.
 */
#include "Digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace Digest {

std::string sha256Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_Digest stores the digest length in size, 32 bytes for SHA-256, so the text is 64
    // characters; failure throws instead.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    static const char hexDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (unsigned i = 0; i < size; ++i) {
        text += hexDigits[digest[i] >> 4];
        text += hexDigits[digest[i] & 0x0F];
    }
    return text;
}

std::string colonHex(const unsigned char* bytes, std::size_t size)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        // The separator goes only between pairs: {0xAB, 0x01} gives "AB:01", and zero bytes give
        // an empty string.
        if (i > 0)
            text += ':';
        text += hexDigits[bytes[i] >> 4];
        text += hexDigits[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace Digest
