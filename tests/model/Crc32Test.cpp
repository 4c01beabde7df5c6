/*
 * Checks Crc32::of against zlib's crc32_z. It first tries the usual check string and an empty
 * input. It then uses seeded random bytes of every length from 0 to 300 at sixteen start offsets,
 * and one length of 9 MiB plus 3 at two offsets.
 */
#include <model/Crc32.h>

#include <QTest>

#include <zlib.h>

#include <random>
#include <vector>

// The fast CRC against zlib's, the reference: every length around the block sizes it
// folds (16 and 64 bytes) at every alignment, and an image-sized input.
class Crc32Test : public QObject
{
    Q_OBJECT

private slots:
    void knownValue();
    void equalsZlib_data();
    void equalsZlib();
};

void Crc32Test::knownValue()
{
    QCOMPARE(Crc32::of("123456789", 9), quint32(0xCBF43926));
    QCOMPARE(Crc32::of(nullptr, 0), quint32(0));
}

void Crc32Test::equalsZlib_data()
{
    QTest::addColumn<int>("smallest");
    QTest::addColumn<int>("largest");
    QTest::newRow("short, every length") << 0 << 300;
    QTest::newRow("large and odd") << 9 * 1024 * 1024 + 3 << 9 * 1024 * 1024 + 3;
}

void Crc32Test::equalsZlib()
{
    QFETCH(int, smallest);
    QFETCH(int, largest);
    // Sixteen spare bytes let the largest size start at offset 15 and still stay inside the
    // buffer.
    std::vector<unsigned char> bytes(std::size_t(largest) + 16);
    // A fixed seed gives the same bytes on every run, so a reported size and offset can be
    // reproduced.
    std::mt19937 random(7);
    for (auto& byte : bytes)
        byte = static_cast<unsigned char>(random());
    const bool everyAlignment = largest <= 300;
    for (int size = smallest; size <= largest; ++size) {
        // Only the short row tries all sixteen offsets. The large row runs at offsets 0 and 1,
        // which is two passes over about 9 MiB instead of sixteen.
        for (int offset = 0; offset < (everyAlignment ? 16 : 2); ++offset) {
            const unsigned char* at = bytes.data() + offset;
            const auto expected = quint32(crc32_z(0, at, std::size_t(size)));
            const quint32 actual = Crc32::of(reinterpret_cast<const char*>(at), std::size_t(size));
            if (actual != expected)
                QFAIL(qPrintable(QStringLiteral("size %1, offset %2: %3 instead of %4")
                                     .arg(size).arg(offset).arg(actual, 8, 16).arg(expected, 8, 16)));
        }
    }
}

QTEST_APPLESS_MAIN(Crc32Test)
#include "Crc32Test.moc"
