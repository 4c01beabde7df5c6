/*
 * Paints every row into one RGB image and saves it. Each row gets a bold title, a wide overview
 * panel on the left and a close-up panel on the right; drawFrame draws each panel's grid before
 * the wave is painted over it. The overview shows spanMs of the recording from leadMs before the
 * row's origin, reduced to one min–max stroke per pixel column. The close-up shows closeUpSpanMs
 * from closeUpLeadMs before the origin, as an antialiased line through each sample. Times become
 * sample indices as ms * sampleRate / 1000, and a full-scale sample of ±32768 reaches half the
 * panel's height.
 */
#include "RecordingPlot.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int width = 1400;
// Every row takes this much height; the image is margin + rows * rowHeight tall.
constexpr int rowHeight = 280;
constexpr int margin = 24;
constexpr int titleHeight = 26;
constexpr int axisHeight = 18;
// The overview gets the rest of the width: 1400 - 4 * 24 - 380 = 924 pixels.
constexpr int closeUpWidth = 380;

const QColor background(255, 255, 255);
const QColor wave(30, 90, 170);
const QColor grid(215, 220, 228);
const QColor text(30, 30, 30);

// The samples from fromMs over spanMs in the rectangle, one vertical stroke per pixel
// column from the lowest to the highest sample in it (a waveform too dense for a line).
void drawOverview(QPainter& painter, const QRectF& area, const QVector<qint16>& samples, double fromMs,
                  double spanMs, int sampleRate)
{
    painter.setPen(QPen(wave, 1));
    // With the 212-pixel panels from write(), scale is 106 / 32768, so -32768 reaches the bottom
    // edge and 32767 falls just short of the top.
    const double mid = area.center().y();
    const double scale = area.height() / 2 / 32768.0;
    for (int x = 0; x < int(area.width()); ++x) {
        // Column x covers the samples [first, last). With spanMs 1000 over 924 columns at 48000
        // Hz, each column spans about 1.08 ms, roughly 52 samples.
        const int first = int((fromMs + spanMs * x / area.width()) * sampleRate / 1000);
        const int last = int((fromMs + spanMs * (x + 1) / area.width()) * sampleRate / 1000);
        // Starting both at 0 keeps the zero line inside every stroke; a column with no samples,
        // before the recording or past its end, collapses to a point on the zero line.
        int low = 0;
        int high = 0;
        // Clamped to the recording, so an origin earlier than leadMs (negative first) or a span
        // past the end reads nothing outside the vector.
        for (int i = std::max(0, first); i < std::min<int>(last, samples.size()); ++i) {
            low = std::min<int>(low, samples[i]);
            high = std::max<int>(high, samples[i]);
        }
        // y grows downward, so the high sample gives the upper end of the stroke.
        painter.drawLine(QPointF(area.left() + x, mid - high * scale), QPointF(area.left() + x, mid - low * scale));
    }
}

// The samples from fromMs over spanMs as a line through every sample.
void drawCloseUp(QPainter& painter, const QRectF& area, const QVector<qint16>& samples, double fromMs,
                 double spanMs, int sampleRate)
{
    const double mid = area.center().y();
    const double scale = area.height() / 2 / 32768.0;
    // With origin 500 ms at 48000 Hz, the close-up starts at 498 ms and covers samples 23904 to
    // 24576: 672 points over 380 pixels.
    const int first = std::max(0, int(fromMs * sampleRate / 1000));
    const int last = std::min<int>(samples.size(), int((fromMs + spanMs) * sampleRate / 1000));
    QPainterPath path;
    for (int i = first; i < last; ++i) {
        // x comes from the sample's exact time rather than a pixel column, so the points keep
        // their true spacing.
        const QPointF point(area.left() + (i * 1000.0 / sampleRate - fromMs) / spanMs * area.width(),
                            mid - samples[i] * scale);
        // The first sample starts the path; an empty range leaves the path empty and nothing is
        // drawn.
        if (i == first)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    // Antialiasing only for this line: it is switched off again so the frames and overview strokes
    // of later rows stay sharp.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(wave, 1.2));
    painter.drawPath(path);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// A frame, the zero line, and a mark every stepMs labelled in ms from the origin; the
// area starts leadMs before it.
void drawFrame(QPainter& painter, const QRectF& area, double leadMs, double spanMs, double stepMs)
{
    painter.setPen(QPen(grid, 1));
    painter.drawRect(area);
    painter.drawLine(QPointF(area.left(), area.center().y()), QPointF(area.right(), area.center().y()));
    QFont small = painter.font();
    small.setPixelSize(11);
    small.setBold(false);
    painter.setFont(small);
    // Marks run from the origin (0 ms) to the panel's right edge, which lies spanMs - leadMs after
    // it; the 1e-9 keeps a mark that lands exactly on the edge despite rounding in the repeated
    // sums. In the close-up (lead 2, span 14, step 2) the marks are 0 to 12 ms.
    for (double ms = 0; ms <= spanMs - leadMs + 1e-9; ms += stepMs) {
        const double x = area.left() + (ms + leadMs) / spanMs * area.width();
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        painter.setPen(text);
        // Each label is centred under its mark in an 80-pixel box inside the axis strip below the
        // panel.
        painter.drawText(QRectF(x - 40, area.bottom() + 2, 80, axisHeight - 2), Qt::AlignHCenter | Qt::AlignTop,
                         QStringLiteral("%1 ms").arg(ms, 0, 'f', 0));
    }
}

} // namespace

bool RecordingPlot::write(const QString& path, const QVector<Row>& rows, int sampleRate)
{
    // Zero rows give a white 1400 × 24 image.
    QImage image(width, margin + rows.size() * rowHeight, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    for (int r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        const double top = margin + r * rowHeight;
        // The title font is set again for each row because drawFrame leaves an 11-pixel regular
        // font behind.
        QFont bold = painter.font();
        bold.setPixelSize(14);
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(text);
        painter.drawText(QRectF(margin, top, width - 2 * margin, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         row.title);

        const double plotTop = top + titleHeight;
        // 280 - 26 - 18 - 24 = 212 pixels; the margin keeps a gap between the axis labels and the
        // next row's title.
        const double plotHeight = rowHeight - titleHeight - axisHeight - margin;
        // The overview ends at 948 and the close-up starts at 972, so 24 pixels lie between them
        // and 24 to the right edge.
        const QRectF overview(margin, plotTop, width - 4 * margin - closeUpWidth, plotHeight);
        const QRectF closeUp(width - 2 * margin - closeUpWidth, plotTop, closeUpWidth, plotHeight);
        drawFrame(painter, overview, leadMs, row.spanMs, 200);
        // The overview starts leadMs before the origin, which matches drawFrame putting its 0 ms
        // mark leadMs into the panel.
        drawOverview(painter, overview, row.samples, row.originMs - leadMs, row.spanMs, sampleRate);
        drawFrame(painter, closeUp, closeUpLeadMs, closeUpSpanMs, 2);
        painter.setPen(text);
        // The caption is drawn before the wave, so the line is painted over it.
        painter.drawText(closeUp.adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("the first beep's start, sample by sample"));
        drawCloseUp(painter, closeUp, row.samples, row.originMs - closeUpLeadMs, closeUpSpanMs, sampleRate);
    }
    painter.end();
    // QImage picks the format from the file name's suffix; false when the file cannot be written.
    return image.save(path);
}
