/*
 * Reads a whole legacy U-Boot image file into memory and checks it step by step. The order is:
 * size and magic, header CRC-32, announced data size against the file length, then data CRC-32.
 * The first failing step sets error_ and leaves the constructor, so fields set after that step
 * keep their defaults. fileSize_ and sha256_ are set whenever the file could be read.
 */
#include "FirmwareImage.h"

#include <QCryptographicHash>
#include <QFile>

#include <boost/crc.hpp>

namespace {

quint32 bigEndian(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    // Bytes are taken as unsigned so values above 0x7f do not sign-extend; for example, ff 00 00
    // 01 gives 0xff000001.
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

quint32 crc32(const char* data, std::size_t size)
{
    boost::crc_32_type crc;
    crc.process_bytes(data, size);
    return crc.checksum();
}

// Offsets in the header.
constexpr int headerCrcAt = 4;
constexpr int timeAt = 8;
constexpr int sizeAt = 12;
constexpr int dataCrcAt = 24;
constexpr int nameAt = 32;
constexpr int nameSize = 32;

} // namespace

FirmwareImage::FirmwareImage(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QString("cannot read %1: %2").arg(fileName, file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    fileSize_ = bytes.size();
    sha256_ = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    if (bytes.size() < headerSize || bigEndian(bytes.constData()) != magic) {
        error_ = "not a firmware image: it does not begin with the image header";
        return;
    }

    QByteArray header = bytes.left(headerSize);
    const quint32 headerCrc = bigEndian(header.constData() + headerCrcAt);
    // The header CRC is computed over the header with its own CRC field zeroed, so the copy is
    // patched before hashing.
    header.replace(headerCrcAt, 4, QByteArray(4, '\0'));
    if (crc32(header.constData(), headerSize) != headerCrc) {
        error_ = "damaged image: the header checksum does not match";
        return;
    }

    dataSize_ = bigEndian(bytes.constData() + sizeAt);
    // The 32-byte name field need not end in a NUL; qstrnlen caps the length at 32.
    name_ = QString::fromLatin1(bytes.constData() + nameAt, static_cast<int>(qstrnlen(bytes.constData() + nameAt, nameSize)));
    created_ = QDateTime::fromSecsSinceEpoch(bigEndian(bytes.constData() + timeAt), Qt::UTC);
    // Compared as 64-bit values so a large announced size cannot wrap. For example, a header that
    // announces 1000 data bytes in a file of 64 + 900 bytes is refused, and the message reports
    // 900.
    if (quint64(bytes.size()) != quint64(headerSize) + dataSize_) {
        error_ = QString("damaged image: the header announces %1 bytes of data, the file holds %2")
                     .arg(dataSize_)
                     .arg(bytes.size() - headerSize);
        return;
    }
    // Reached only when exactly dataSize_ bytes follow the header, so the CRC reads no further
    // than the file.
    if (crc32(bytes.constData() + headerSize, dataSize_) != bigEndian(bytes.constData() + dataCrcAt)) {
        error_ = "damaged image: the data checksum does not match";
        return;
    }
}
