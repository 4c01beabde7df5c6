#pragma once

#include <QtGlobal>

#include <cstddef>

// The CRC-32 of the firmware image format: IEEE 802.3, reflected, the one zlib and
// the image header use. An image of tens of MB is checked whole before its first byte
// may leave for the router, so the technician waits for this; it is as fast as the
// memory where the processor allows.
class Crc32
{
public:
    static quint32 of(const char* data, std::size_t size);
};
