/*
 * Checks the pictures in the resource tree that initKespResources sets up. Each icon and picture
 * listed exists at its plain and @2x size as an uncompressed 32-bit PNG, with an opaque or partly
 * transparent ground. Animation frames are numbered from 000 with no gap, icon glyphs are a single
 * white or accent colour, the reboot picture's band is one colour, and the tree holds exactly the
 * expected file counts. The data slots build resource paths the way the program does.
 */
#include "resources/KespResources.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QResource>
#include <QtTest>

namespace {

// Whether a picture must cover everything under it or let some of it show through.
enum class Ground { Transparent, Opaque };

// The program names the plain file; the @2x file sits next to it.
QString highDensity(const QString& path)
{
    QString name = path;
    return name.insert(name.size() - 4, QStringLiteral("@2x"));
}

bool allOpaque(const QImage& image)
{
    // Converting first makes alpha read the same whatever format the PNG loaded in; the result is
    // true only if no pixel has any transparency.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) != 255)
                return false;
    return true;
}

bool anyTransparent(const QImage& image)
{
    // Returns true as soon as one pixel is fully transparent; partly transparent edges alone do
    // not count.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) == 0)
                return true;
    return false;
}

// Seven icons, each plain and -Selected at 1x and @2x, make the 28 files under :Icons.
const QStringList iconBases = {":Icons/Mobile", ":Icons/Port1",    ":Icons/LAN",     ":Icons/WiFi",
                               ":Icons/ZEPA",   ":Icons/Security", ":Icons/Firmware"};

} // namespace

// Registers Ground so that QTest can hold it in a data column.
Q_DECLARE_METATYPE(Ground)

class ResourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pictureHasItsSizeAndGround_data();
    void pictureHasItsSizeAndGround();
    void frameSequenceEndsAtFirstMissingNumber_data();
    void frameSequenceEndsAtFirstMissingNumber();
    void iconGlyphIsWhiteOrAccent_data();
    void iconGlyphIsWhiteOrAccent();
    void installPictureLeavesProgressBandPlain_data();
    void installPictureLeavesProgressBandPlain();
    void treeHoldsOnlyTheProgramsPictures();
};

// Runs once before the test functions, so the resource tree is set up before any ':' path is
// opened.
void ResourcesTest::initTestCase()
{
    initKespResources();
}

void ResourcesTest::pictureHasItsSizeAndGround_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Ground>("ground");

    for (const QString& base : iconBases) {
        QTest::newRow(qPrintable(base + ".png")) << base + ".png" << QSize(32, 32) << Ground::Transparent;
        QTest::newRow(qPrintable(base + "-Selected.png"))
            << base + "-Selected.png" << QSize(32, 32) << Ground::Transparent;
    }
    QTest::newRow("Background") << ":Images/Background.png" << QSize(800, 600) << Ground::Opaque;
    // The pictures with words, in German and in English.
    for (const QString folder : {":Images/", ":Images/en/"}) {
        QTest::newRow(qPrintable(folder + "Update-Reboot"))
            << folder + "Update-Reboot.png" << QSize(750, 290) << Ground::Opaque;
        // Frame paths built the way the animation builds them.
        const struct
        {
            const char* base;
            int frames;
            QSize size;
            Ground ground;
        } sequences[] = {
            {"Instructions", 1, {800, 600}, Ground::Transparent},
            {"Connecting", 3, {800, 600}, Ground::Transparent},
            {"Applying", 3, {800, 600}, Ground::Transparent},
            {"Update-Upload", 6, {400, 150}, Ground::Opaque},
        };
        for (const auto& s : sequences)
            for (int n = 0; n < s.frames; ++n) {
                // arg(folder, s.base) fills %1 and %2, then the frame number is padded to three
                // digits: frame 2 of Connecting becomes ":Images/Connecting-002.png".
                const QString path =
                    QStringLiteral("%1%2-%3.%4").arg(folder, s.base).arg(n, 3, 10, QLatin1Char('0')).arg("png");
                QTest::newRow(qPrintable(path)) << path << s.size << s.ground;
            }
    }
}

void ResourcesTest::pictureHasItsSizeAndGround()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(Ground, ground);

    for (const QString& file : {path, highDensity(path)}) {
        // The @2x file must be exactly twice the size in each dimension, 64x64 for an icon.
        const QSize expected = file == path ? size : size * 2;
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        QCOMPARE(QImageReader(file).format(), QByteArray("png"));
        // Stored as they are: compressing PNG again would only cost start-up time.
        QCOMPARE(QResource(file).compressionAlgorithm(), QResource::NoCompression);

        const QImage image(file);
        QVERIFY2(!image.isNull(), qPrintable(file));
        QCOMPARE(image.size(), expected);
        QCOMPARE(image.depth(), 32);   // 8 bits per channel, no palette
        if (ground == Ground::Opaque) {
            QVERIFY2(allOpaque(image), qPrintable(file + " must cover its dialog or window"));
        } else {
            QVERIFY2(image.hasAlphaChannel(), qPrintable(file));
            QVERIFY2(anyTransparent(image), qPrintable(file + " must let the background show through"));
        }
    }
}

// Counting stops at the first missing number, so a frame missing in the middle lowers the count
// and an extra one at the end raises it.
void ResourcesTest::frameSequenceEndsAtFirstMissingNumber_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("frames");
    QTest::newRow("Instructions") << ":Images/Instructions" << 1;
    QTest::newRow("Connecting") << ":Images/Connecting" << 3;
    QTest::newRow("Applying") << ":Images/Applying" << 3;
    QTest::newRow("Update-Upload") << ":Images/Update-Upload" << 6;
}

void ResourcesTest::frameSequenceEndsAtFirstMissingNumber()
{
    QFETCH(QString, base);
    QFETCH(int, frames);

    int found = 0;
    while (QFileInfo::exists(
        QStringLiteral("%1-%2.%3").arg(base).arg(found, 3, 10, QLatin1Char('0')).arg("png")))
        ++found;
    QCOMPARE(found, frames);
}

// Plain icons are white and selected ones are the accent colour, at both densities.
void ResourcesTest::iconGlyphIsWhiteOrAccent_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QColor>("colour");
    for (const QString& base : iconBases) {
        for (const QString& path : {base + ".png", highDensity(base + ".png")})
            QTest::newRow(qPrintable(path)) << path << QColor(255, 255, 255);
        for (const QString& path : {base + "-Selected.png", highDensity(base + "-Selected.png")})
            QTest::newRow(qPrintable(path)) << path << QColor(29, 187, 247);
    }
}

void ResourcesTest::iconGlyphIsWhiteOrAccent()
{
    QFETCH(QString, path);
    QFETCH(QColor, colour);

    // The glyph is one colour, its antialiased edge included; the corners are ground.
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!image.isNull());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            // Fully transparent pixels are skipped. Every other pixel, antialiased ones included,
            // must have exactly the glyph's colour once alpha is dropped.
            if (qAlpha(px) == 0)
                continue;
            // Only fully opaque pixels count towards the area. A 32x32 icon needs at least 52 of
            // its 1024 pixels, since 52 * 20 = 1040 but 51 * 20 = 1020.
            if (qAlpha(px) == 255)
                ++covered;
            if (QColor(qRgb(qRed(px), qGreen(px), qBlue(px))) != colour)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3").arg(x).arg(y).arg(QColor(px).name())));
        }
    // A visible glyph, not a few stray pixels: at least a twentieth of the area.
    QVERIFY2(covered * 20 >= image.width() * image.height(), qPrintable(QString::number(covered)));
}

void ResourcesTest::installPictureLeavesProgressBandPlain_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QRect>("band");
    // Each @2x rectangle doubles every coordinate of the plain one.
    QTest::newRow("plain") << ":Images/Update-Reboot.png" << QRect(225, 190, 300, 8);
    QTest::newRow("@2x") << ":Images/Update-Reboot@2x.png" << QRect(450, 380, 600, 16);
    QTest::newRow("English") << ":Images/en/Update-Reboot.png" << QRect(225, 190, 300, 8);
    QTest::newRow("English @2x") << ":Images/en/Update-Reboot@2x.png" << QRect(450, 380, 600, 16);
}

void ResourcesTest::installPictureLeavesProgressBandPlain()
{
    QFETCH(QString, path);
    QFETCH(QRect, band);

    const QImage image(path);
    QVERIFY(!image.isNull());
    // QRect's right and bottom are inclusive, so every pixel up to the band's edges must equal its
    // top-left pixel exactly, alpha included.
    const QRgb first = image.pixel(band.topLeft());
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (image.pixel(x, y) != first)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) differs from the band's colour").arg(x).arg(y)));
}

void ResourcesTest::treeHoldsOnlyTheProgramsPictures()
{
    // With QDir::Files only files are listed, so the en folder is not counted as an image.
    const QStringList icons = QDir(QStringLiteral(":Icons")).entryList(QDir::Files);
    const QStringList images = QDir(QStringLiteral(":Images")).entryList(QDir::Files);
    QCOMPARE(icons.size(), 28);
    // The 30 images are the background and Update-Reboot at two densities each (4), plus 13 frames
    // (1 + 3 + 3 + 6) at two densities (26).
    QCOMPARE(images.size(), 30);
    // The English pictures: all but the background, which has no words.
    QCOMPARE(QDir(QStringLiteral(":Images/en")).entryList(QDir::Files).size(), 28);
    // A one-frame sequence stops at 000.
    QVERIFY(!QFileInfo::exists(QStringLiteral(":Images/Instructions-001.png")));
}

QTEST_MAIN(ResourcesTest)
#include "ResourcesTest.moc"
