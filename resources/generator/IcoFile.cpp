/*
 * Writes an icon file. Each image becomes either a PNG stream, for widths of 256 and up, or a
 * bottom-up 32-bit bitmap with an AND mask. write() puts a 6-byte header and one 16-byte directory
 * entry per image ahead of the streams, with offsets counting on from the end of the directory. It
 * returns false if the file cannot be opened or not every byte is written.
 */
#include "IcoFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>

namespace {

QByteArray bitmapEntry(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // Mask rows are padded to whole 32-bit words: a width of 16 gives 4 bytes, a width of 48 gives
    // 8.
    const int maskStride = ((w + 31) / 32) * 4;

    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // BITMAPINFOHEADER; the height counts colour rows and mask rows together.
    out << quint32(40) << qint32(w) << qint32(2 * h) << quint16(1) << quint16(32) << quint32(0)
        << quint32(w * h * 4 + maskStride * h) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    // Rows are stored bottom-up, and each pixel as blue, green, red, alpha.
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            out << quint8(qBlue(row[x])) << quint8(qGreen(row[x])) << quint8(qRed(row[x]))
                << quint8(qAlpha(row[x]));
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray mask(maskStride, '\0');
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = char(mask[x / 8] | (0x80 >> (x % 8)));
        out.writeRawData(mask.constData(), mask.size());
    }
    return data;
}

QByteArray pngEntry(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

} // namespace

bool IcoFile::write(const QString& path, const QVector<QImage>& images)
{
    QVector<QByteArray> entries;
    // Entries stay in the order of images, so entries[i] matches the directory entry written for
    // images[i] below.
    for (const QImage& image : images)
        entries << (image.width() >= 256 ? pngEntry(image) : bitmapEntry(image));

    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(images.size());
    // The first stream starts after the header and the directory; with 4 images that is offset 6 +
    // 4 × 16 = 70.
    quint32 offset = 6 + 16 * images.size();
    for (int i = 0; i < images.size(); ++i) {
        const QImage& image = images[i];
        // A size byte of 0 means 256.
        out << quint8(image.width() >= 256 ? 0 : image.width()) << quint8(image.height() >= 256 ? 0 : image.height())
            << quint8(0) << quint8(0) << quint16(1) << quint16(32) << quint32(entries[i].size()) << quint32(offset);
        offset += entries[i].size();
    }
    for (const QByteArray& entry : entries)
        out.writeRawData(entry.constData(), entry.size());

    QFile target(path);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    return target.write(file) == file.size();
}
