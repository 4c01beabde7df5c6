// The firmware image check: a file the user picks, judged before anything is sent.

#include "FuzzCheck.h"

#include "model/FirmwareImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using Problem = FirmwareImage::Problem;

// CRC-32 (IEEE, reflected) bit by bit, independent of the library the check uses.
quint32 crc32(const char* data, std::size_t size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<unsigned char>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

quint32 readBigEndian(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

void writeBigEndian(char* p, quint32 value)
{
    for (int i = 3; i >= 0; --i, value >>= 8)
        p[i] = char(value & 0xFF);
}

// The legacy header as the boot loader defines it.
Problem expectedProblem(const QByteArray& image)
{
    const char* p = image.constData();
    if (image.size() < 64 || readBigEndian(p) != 0x27051956u)
        return Problem::NotAnImage;
    QByteArray header = image.left(64);
    std::memset(header.data() + 4, 0, 4);
    if (crc32(header.constData(), 64) != readBigEndian(p + 4))
        return Problem::DamagedHeader;
    if (quint64(image.size()) != 64u + readBigEndian(p + 12))
        return Problem::WrongLength;
    if (crc32(p + 64, std::size_t(image.size()) - 64) != readBigEndian(p + 24))
        return Problem::DamagedData;
    return Problem::None;
}

QString expectedName(const QByteArray& image)
{
    const char* name = image.constData() + 32;
    return QString::fromLatin1(name, int(qstrnlen(name, 32)));
}

void checkAgainstReference(const QByteArray& image)
{
    const FirmwareImage checked(image);
    const Problem expected = expectedProblem(image);
    KESP_FUZZ_CHECK(checked.problem() == expected);
    KESP_FUZZ_CHECK(checked.isValid() == (expected == Problem::None));
    KESP_FUZZ_CHECK(checked.text().isEmpty() == (expected == Problem::None));
    KESP_FUZZ_CHECK(checked.size() == image.size());
    if (expected == Problem::NotAnImage || expected == Problem::DamagedHeader)
        return;
    // Once the header is sound, what it says is what the dialogs show.
    KESP_FUZZ_CHECK(checked.dataSize() == readBigEndian(image.constData() + 12));
    KESP_FUZZ_CHECK(checked.name() == expectedName(image));
    KESP_FUZZ_CHECK(checked.created().toSecsSinceEpoch() == qint64(readBigEndian(image.constData() + 8)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data) + 1;
    const int rest = int(size) - 1;

    // Even first byte: the rest is a file as it is.
    if ((data[0] & 1) == 0) {
        checkAgainstReference(QByteArray(bytes, rest));
        return 0;
    }

    // Odd first byte: the rest makes a sound image (4 bytes time, 1 byte name length,
    // 2 bytes where to damage it, 1 byte how, name, data), which must pass, and which
    // must fail once damaged, cut short or lengthened.
    if (rest < 8)
        return 0;
    const int nameSize = std::min(int(static_cast<unsigned char>(bytes[4])) % 33, rest - 8);
    const int damageAt = (static_cast<unsigned char>(bytes[5]) << 8) | static_cast<unsigned char>(bytes[6]);
    const char damage = char(bytes[7] | 1);
    const char* name = bytes + 8;
    const char* payload = name + nameSize;
    const int payloadSize = rest - 8 - nameSize;

    QByteArray image(64, '\0');
    char* h = image.data();
    writeBigEndian(h, 0x27051956u);
    std::memcpy(h + 8, bytes, 4);
    writeBigEndian(h + 12, quint32(payloadSize));
    writeBigEndian(h + 24, crc32(payload, std::size_t(payloadSize)));
    std::memcpy(h + 32, name, std::size_t(nameSize));
    writeBigEndian(h + 4, crc32(h, 64));
    image.append(payload, payloadSize);

    KESP_FUZZ_CHECK(expectedProblem(image) == Problem::None);
    checkAgainstReference(image);

    QByteArray damaged = image;
    const int at = damageAt % damaged.size();
    damaged[at] = char(damaged[at] ^ damage);
    const Problem expected = at < 4 ? Problem::NotAnImage : at < 64 ? Problem::DamagedHeader : Problem::DamagedData;
    KESP_FUZZ_CHECK(FirmwareImage(damaged).problem() == expected);

    const int cut = 1 + damageAt % image.size();
    const Problem shortened = image.size() - cut < 64 ? Problem::NotAnImage : Problem::WrongLength;
    KESP_FUZZ_CHECK(FirmwareImage(image.left(image.size() - cut)).problem() == shortened);
    KESP_FUZZ_CHECK(FirmwareImage(image + QByteArray(1, damage)).problem() == Problem::WrongLength);
    return 0;
}
