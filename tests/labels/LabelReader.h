#pragma once

#include <labels/LabelLayout.h>

#include <QByteArrayList>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QVector>

// Labels read back as a printer and a scanner would see them, by programs nobody here
// wrote: pdftoppm (poppler-utils) renders each page at 300 dpi, zbarimg (zbar-tools)
// decodes each label's part of the page.
struct ReadLabel
{
    QByteArrayList wifiCodes;   // what each QR code holds, as bytes
    QByteArrayList barcodes;    // what each other code holds
    QString text;               // the label's text as pdftotext finds it in its area
    // Top left corner of the QR code and of the barcode's bars on the page, in pixels
    // at 300 dpi; (-1, -1) when not found.
    QPoint wifiCodeCorner{-1, -1};
    QPoint barcodeCorner{-1, -1};
};

class LabelReader
{
public:
    static constexpr int dpi = 300;

    // The tools that are missing ("pdftoppm, zbarimg"), empty when all are there.
    static QString missingTools();

    // Reads the labels of the PDF at these indices (0: the first page's first place), in
    // the layout's places moved by offset (mm); false with the reason when a tool fails.
    static bool read(const QString& pdf, const LabelLayout& layout, QPointF offset, const QVector<int>& indices,
                     QVector<ReadLabel>& labels, QString& why);
    static QVector<int> first(int count);

    static int pixels(double millimetres);
};

// Skips the test when the decoders are missing, saying which; fails instead under CI,
// which installs them (scripts/install-deps), so the labels are always read there.
#define KESP_REQUIRE_LABEL_DECODERS()                                                                    \
    do {                                                                                                 \
        const QString missing = LabelReader::missingTools();                                             \
        if (!missing.isEmpty()) {                                                                        \
            const QByteArray why = ("needs " + missing + " to read the labels back (scripts/install-deps "  \
                                    "installs poppler-utils and zbar-tools)").toUtf8();                  \
            if (qEnvironmentVariableIsSet("CI"))                                                         \
                QFAIL(why.constData());                                                                  \
            QSKIP(why.constData());                                                                      \
        }                                                                                                \
    } while (false)
