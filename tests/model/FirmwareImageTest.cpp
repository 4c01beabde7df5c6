// The firmware image check the window and kesp-cli share, before anything is sent.
#include "FirmwareImageBytes.h"

#include "model/FirmwareImage.h"

#include <QtTest>

// Registers Problem with the meta-type system so it can serve as a column type in the data table.
Q_DECLARE_METATYPE(FirmwareImage::Problem)

class FirmwareImageTest : public QObject
{
    Q_OBJECT

private slots:
    void checksTheWholeImage_data();
    void checksTheWholeImage();
    void readsTheHeader();
};

void FirmwareImageTest::checksTheWholeImage_data()
{
    using Problem = FirmwareImage::Problem;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Problem>("problem");

    // A sound image made of a header and 4096 data bytes. readsTheHeader shows that the header
    // takes 64 bytes.
    const QByteArray good = FirmwareImageBytes::image(FirmwareImageBytes::data(4096));
    QByteArray badData = good;
    // Byte 100 lies past the 64-byte header, so flipping its lowest bit touches only the data.
    badData[100] = char(badData[100] ^ 0x01);
    QByteArray badHeader = good;
    badHeader[40] = 'X';   // in the name, covered by the header checksum only
    QByteArray swapped = good;
    swapped.replace(0, 4, QByteArray("\x56\x19\x05\x27", 4));

    QTest::newRow("sound") << good << Problem::None;
    QTest::newRow("no data at all") << FirmwareImageBytes::image(QByteArray()) << Problem::None;
    // Any total other than the header plus the announced data size is WrongLength, and so is a
    // header with no data after it.
    QTest::newRow("truncated") << good.left(good.size() - 1) << Problem::WrongLength;
    QTest::newRow("one byte too many") << good + 'x' << Problem::WrongLength;
    QTest::newRow("header only") << good.left(64) << Problem::WrongLength;
    QTest::newRow("damaged data") << badData << Problem::DamagedData;
    QTest::newRow("damaged header") << badHeader << Problem::DamagedHeader;
    QTest::newRow("magic in the other byte order") << swapped << Problem::NotAnImage;
    QTest::newRow("magic and nothing else") << QByteArray("\x27\x05\x19\x56", 4) << Problem::NotAnImage;
    // One byte short of a whole header counts as NotAnImage, not as WrongLength.
    QTest::newRow("shorter than a header") << good.left(63) << Problem::NotAnImage;
    QTest::newRow("empty") << QByteArray() << Problem::NotAnImage;
}

void FirmwareImageTest::checksTheWholeImage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(FirmwareImage::Problem, problem);
    const FirmwareImage image(bytes);
    QCOMPARE(image.problem(), problem);
    // isValid must agree with problem() for every row, sound or damaged.
    QCOMPARE(image.isValid(), problem == FirmwareImage::Problem::None);
    // The window shows this to the user; every problem has words of its own.
    QCOMPARE(image.sentence().isEmpty(), problem == FirmwareImage::Problem::None);
}

void FirmwareImageTest::readsTheHeader()
{
    const FirmwareImage image(FirmwareImageBytes::image(FirmwareImageBytes::data(1000)));
    QCOMPARE(image.name(), QString("KESP-2.0.1-x"));
    QCOMPARE(image.dataSize(), 1000u);
    // 64 header bytes plus 1000 data bytes give 1064.
    QCOMPARE(image.size(), qint64(1064));
    QCOMPARE(image.created(), QDateTime::fromSecsSinceEpoch(1765843200, Qt::UTC));
}

QTEST_GUILESS_MAIN(FirmwareImageTest)
#include "FirmwareImageTest.moc"
