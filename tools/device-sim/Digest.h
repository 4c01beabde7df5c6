#pragma once

#include <string>
#include <string_view>

// SHA-256 texts for the frame log and the certificate fingerprint.
namespace Digest {

// Lower-case hex without separators, as sha256sum prints it.
std::string sha256Hex(std::string_view bytes);

// Upper-case hex pairs separated by colons, the way certificate viewers show a
// fingerprint.
std::string colonHex(const unsigned char* bytes, std::size_t size);

} // namespace Digest
