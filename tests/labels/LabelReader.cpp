#include "LabelReader.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

namespace {

bool runTool(const QString& program, const QStringList& arguments, QByteArray& out, QString& why,
             bool nothingFoundIsFine = false)
{
    QProcess process;
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        why = program + " timed out";
        return false;
    }
    out = process.readAllStandardOutput();
    // zbarimg exits 4 when an image holds no code at all.
    const bool ok = process.exitStatus() == QProcess::NormalExit
                    && (process.exitCode() == 0 || (nothingFoundIsFine && process.exitCode() == 4));
    if (!ok)
        why = program + " failed: " + QString::fromUtf8(process.readAllStandardError());
    return ok;
}

// image is Format_Grayscale8.
bool isDark(const QImage& image, int x, int y)
{
    return image.constScanLine(y)[x] < 128;
}

// The QR code is the leftmost ink of a label: its left edge is the first column with
// ink, its top and bottom those of its finder patterns in that column; it is square.
QRect wifiCodeRect(const QImage& cell)
{
    for (int x = 0; x < cell.width(); ++x) {
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < cell.height(); ++y) {
            if (isDark(cell, x, y)) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        if (top >= 0)
            return QRect(x, top, bottom - top + 1, bottom - top + 1);
    }
    return {};
}

// Bars are the longest run of identical rows with many dark runs in them (right of
// fromX, where the QR code ends); text never repeats a row that often.
QPoint barcodeCorner(const QImage& cell, int fromX)
{
    const auto rowOf = [&](int y) {
        QByteArray row(cell.width() - fromX, '0');
        for (int x = fromX; x < cell.width(); ++x)
            row[x - fromX] = isDark(cell, x, y) ? '1' : '0';
        return row;
    };
    int bestTop = -1;
    int bestLength = 0;
    QByteArray previous;
    int runTop = 0;
    for (int y = 0; y <= cell.height(); ++y) {
        const QByteArray row = y < cell.height() ? rowOf(y) : QByteArray();
        if (y < cell.height() && row == previous)
            continue;
        const int length = y - runTop;
        if (!previous.isEmpty() && previous.count("01") >= 15 && length > bestLength) {
            bestLength = length;
            bestTop = runTop;
        }
        previous = row;
        runTop = y;
    }
    if (bestTop < 0)
        return {-1, -1};
    return {fromX + int(rowOf(bestTop).indexOf('1')), bestTop};
}

} // namespace

QVector<int> LabelReader::first(int count)
{
    QVector<int> indices;
    for (int i = 0; i < count; ++i)
        indices << i;
    return indices;
}

int LabelReader::pixels(double millimetres)
{
    return int(std::lround(millimetres * dpi / 25.4));
}

QString LabelReader::missingTools()
{
    QStringList missing;
    for (const char* tool : {"pdftoppm", "pdftotext", "zbarimg"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    }
    return missing.join(QStringLiteral(", "));
}

bool LabelReader::read(const QString& pdf, const LabelLayout& layout, QPointF offset, const QVector<int>& indices,
                       QVector<ReadLabel>& labels, QString& why)
{
    QTemporaryDir folder;
    labels.clear();
    for (const int index : indices) {
        const QString page = QString::number(index / layout.labelsPerPage() + 1);
        const QPointF origin = layout.labelOrigin(index % layout.labelsPerPage()) + offset;
        // Where the label sits on the page, cut to the page.
        const QRect area = QRect(pixels(origin.x()), pixels(origin.y()), pixels(layout.labelSize().width()),
                                 pixels(layout.labelSize().height()))
                               .intersected(QRect(0, 0, pixels(layout.pageSize().width()),
                                                  pixels(layout.pageSize().height())));
        const QStringList crop = {"-r", QString::number(dpi),        "-f", page,
                                  "-l", page,                         "-x", QString::number(area.x()),
                                  "-y", QString::number(area.y()),   "-W", QString::number(area.width()),
                                  "-H", QString::number(area.height())};
        const QString cellName = folder.filePath(QString("label-%1").arg(index));
        QByteArray out;
        // Only the label's part of the page is rendered: a whole A4 page takes 15 times as long.
        if (!runTool("pdftoppm", crop + QStringList{"-gray", "-singlefile", pdf, cellName}, out, why))
            return false;
        const QString cellFile = cellName + ".pgm";
        const QImage cell = QImage(cellFile).convertToFormat(QImage::Format_Grayscale8);
        if (cell.isNull()) {
            why = "pdftoppm wrote no image of label " + QString::number(index + 1);
            return false;
        }

        ReadLabel label;
        // --raw: the bytes as the codes hold them, without a guess at their character set.
        if (!runTool("zbarimg", {"--nodbus", "--raw", "-q", cellFile}, out, why, true))
            return false;
        for (const QByteArray& line : out.split('\n')) {
            if (line.isEmpty())
                continue;
            (line.startsWith("WIFI:") ? label.wifiCodes : label.barcodes) << line;
        }
        // -raw: in the order the text was drawn, a wrapped value after its caption.
        if (!runTool("pdftotext", crop + QStringList{"-raw", "-enc", "UTF-8", pdf, "-"}, out, why))
            return false;
        label.text = QString::fromUtf8(out);

        int barsFrom = 0;
        if (!label.wifiCodes.isEmpty()) {
            const QRect code = wifiCodeRect(cell);
            if (code.isValid()) {
                label.wifiCodeCorner = code.topLeft() + area.topLeft();
                barsFrom = code.right() + 1;
            }
        }
        const QPoint bars = barcodeCorner(cell, barsFrom);
        label.barcodeCorner = bars.x() < 0 ? bars : bars + area.topLeft();
        labels << label;
    }
    return true;
}
