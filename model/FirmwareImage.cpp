/*
 * Checks a firmware file in the order of Problem's values and stops at the first check that fails:
 * the size and magic, then the header CRC-32 with its own field zeroed, then the announced data
 * length against the bytes held, then the data CRC-32. The constructor stores the outcome in
 * problem_. Name, creation time and data size are filled in only once the header checksum has
 * matched. text() and sentence() turn the stored problem into English and German messages.
 */
#include "model/FirmwareImage.h"

#include "model/Crc32.h"

namespace {

// Reads the bytes most significant first. The cast to unsigned char keeps bytes above 0x7F from
// spreading sign bits into the upper bits, so bytes 00 00 01 02 give 258.
quint32 bigEndian(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// Offsets in the header.
constexpr int headerCrcAt = 4;
constexpr int timeAt = 8;
constexpr int sizeAt = 12;
constexpr int dataCrcAt = 24;
// The name field holds up to 32 Latin-1 bytes and ends at the first zero byte, or at the field's
// end when it has none.
constexpr int nameAt = 32;
constexpr int nameSize = 32;

} // namespace

FirmwareImage::FirmwareImage(const QByteArray& bytes)
    : size_(bytes.size())
{
    // The size test comes first, so every later read of the magic and the header fields stays
    // inside the buffer.
    if (bytes.size() < headerSize || bigEndian(bytes.constData()) != magic) {
        problem_ = Problem::NotAnImage;
        return;
    }

    // The header checksum is computed over the header with its own field zeroed.
    QByteArray header = bytes.left(headerSize);
    const quint32 headerCrc = bigEndian(header.constData() + headerCrcAt);
    // Only the copy is zeroed; bytes keeps the stored checksum.
    header.replace(headerCrcAt, 4, QByteArray(4, '\0'));
    if (Crc32::of(header.constData(), headerSize) != headerCrc) {
        problem_ = Problem::DamagedHeader;
        return;
    }

    // These fields are read before the length test, so the WrongLength message can give the
    // announced size.
    dataSize_ = bigEndian(bytes.constData() + sizeAt);
    name_ = QString::fromLatin1(bytes.constData() + nameAt,
                                int(qstrnlen(bytes.constData() + nameAt, nameSize)));
    created_ = QDateTime::fromSecsSinceEpoch(bigEndian(bytes.constData() + timeAt), Qt::UTC);
    // Compared in 64 bits, so 64 plus a data size near 2^32 cannot wrap around to a small number
    // that matches.
    if (quint64(bytes.size()) != quint64(headerSize) + dataSize_) {
        problem_ = Problem::WrongLength;
        return;
    }
    if (Crc32::of(bytes.constData() + headerSize, dataSize_) != bigEndian(bytes.constData() + dataCrcAt))
        problem_ = Problem::DamagedData;
}

QString FirmwareImage::text(qint64 fileSize) const
{
    switch (problem_) {
    case Problem::None:
        return {};
    case Problem::NotAnImage:
        return QStringLiteral("not a firmware image: it does not begin with the image header");
    case Problem::DamagedHeader:
        return QStringLiteral("damaged image: the header checksum does not match");
    case Problem::WrongLength:
        // Without fileSize, the bytes held come from size_; a 1000-byte file gives 936 bytes of
        // data.
        return QStringLiteral("damaged image: the header announces %1 bytes of data, the file holds %2")
            .arg(dataSize_)
            .arg((fileSize < 0 ? size_ : fileSize) - headerSize);
    case Problem::DamagedData:
        return QStringLiteral("damaged image: the data checksum does not match");
    }
    return {};
}

QString FirmwareImage::sentence() const
{
    switch (problem_) {
    case Problem::None:
        return {};
    case Problem::NotAnImage:
        return tr("Die Datei ist keine Firmware-Datei für das KESP Rovured M.");
    case Problem::DamagedHeader:
        return tr("Die Firmware-Datei ist beschädigt: Die Prüfsumme ihres Kopfes stimmt nicht.");
    case Problem::WrongLength:
        return tr("Die Firmware-Datei hat die falsche Länge: Sie ist unvollständig oder zu lang.");
    case Problem::DamagedData:
        return tr("Die Firmware-Datei ist beschädigt: Die Prüfsumme ihrer Daten stimmt nicht.");
    }
    return {};
}
