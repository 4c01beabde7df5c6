#pragma once

#include <QByteArray>

#include <boost/crc.hpp>

// Legacy U-Boot images for the tests: a 64-byte header (magic, header CRC, time, data
// size, data CRC, name, all big-endian) and the data, as a router takes them.
namespace FirmwareImageBytes {

inline void putBigEndian(QByteArray& bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
}

inline quint32 crc32(const QByteArray& bytes)
{
    boost::crc_32_type crc;
    crc.process_bytes(bytes.constData(), size_t(bytes.size()));
    return crc.checksum();
}

inline QByteArray image(const QByteArray& data)
{
    QByteArray header(64, '\0');
    putBigEndian(header, 0, 0x27051956);
    putBigEndian(header, 8, 1765843200);
    putBigEndian(header, 12, quint32(data.size()));
    putBigEndian(header, 24, crc32(data));
    header.replace(32, 12, "KESP-2.0.1-x");
    putBigEndian(header, 4, crc32(header));
    return header + data;
}

// size bytes of data that are not all alike.
inline QByteArray data(int size)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (int i = 0; i < size; ++i)
        bytes.append(char((quint32(i) * 7919u) >> 3));
    return bytes;
}

} // namespace FirmwareImageBytes
