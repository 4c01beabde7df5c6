/*
 * Keeps timed readings, missing ones included, for the last spanMs milliseconds and paints them as
 * a line chart with a header of the current and best value, a dBm scale and a dashed line at the
 * best. lowestDbm and highestDbm widen the default scale, in tens, around every reading and the
 * best; yFor maps through them, and traces splits the readings into runs at gaps. The owner may
 * set the best with setBest; otherwise the strongest kept reading is used.
 */
#include "widgets/SignalChartWidget.h"

#include "widgets/KespColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Room around the plot, in logical pixels: the header line with the two values above,
// the scale's labels on the left, the time marks below.
constexpr int headerHeight = 18;
constexpr int scaleWidth = 58;
constexpr int footerHeight = 14;
constexpr int rightMargin = 10;
constexpr double traceWidth = 2.0;

const QColor scaleText(205, 215, 228);
const QColor gridLine(255, 255, 255, 45);
const QColor bestLine(255, 255, 255, 170);

// floor, not integer division, so negatives round downward: -73 gives -80, where -73 / 10 * 10
// would give -70.
int roundDownToTen(int dBm)
{
    return static_cast<int>(std::floor(dBm / 10.0)) * 10;
}

int roundUpToTen(int dBm)
{
    // ceil rounds upward: -73 gives -70.
    return static_cast<int>(std::ceil(dBm / 10.0)) * 10;
}

QString dBmText(int dBm)
{
    return SignalChartWidget::tr("%1 dBm").arg(dBm);
}

} // namespace

SignalChartWidget::SignalChartWidget(QWidget* parent)
    : QWidget(parent)
{
    // Times from the overload without one are milliseconds since construction.
    clock.start();
    setFixedSize(sizeHint());
}

QSize SignalChartWidget::sizeHint() const
{
    return {360, 110};
}

void SignalChartWidget::addReading(std::optional<int> dBm)
{
    addReading(dBm, clock.elapsed());
}

void SignalChartWidget::addReading(std::optional<int> dBm, qint64 atMs)
{
    readings.append({atMs, dBm});
    // Readings older than the span go: at 400000 with a span of 300000 those before 100000 are
    // dropped and one at exactly 100000 stays. The search stops at the first kept reading, so
    // readings must arrive in time order.
    const qint64 oldest = atMs - spanMs;
    const auto firstKept = std::find_if(readings.begin(), readings.end(),
                                        [oldest](const Reading& reading) { return reading.atMs >= oldest; });
    readings.erase(readings.begin(), firstKept);
    update();
}

void SignalChartWidget::clear()
{
    readings.clear();
    update();
}

void SignalChartWidget::setBest(std::optional<int> dBm)
{
    // An owner's best takes precedence over the strongest reading in best() until set back to
    // nullopt.
    ownersBest = dBm;
    update();
}

std::optional<int> SignalChartWidget::current() const
{
    if (readings.isEmpty())
        return std::nullopt;
    // Can be nullopt while earlier readings have values, when the latest one was missing.
    return readings.last().dBm;
}

std::optional<int> SignalChartWidget::best() const
{
    return ownersBest ? *ownersBest : strongestReading();
}

std::optional<int> SignalChartWidget::strongestReading() const
{
    std::optional<int> strongest;
    for (const Reading& reading : readings) {
        // Missing readings are skipped; the result is nullopt only when no kept reading has a
        // value.
        if (reading.dBm && (!strongest || *reading.dBm > *strongest))
            strongest = reading.dBm;
    }
    return strongest;
}

int SignalChartWidget::readingCount() const
{
    return readings.size();
}

int SignalChartWidget::lowestDbm() const
{
    // Starts at the default and only widens: a reading of -93 lowers the bottom to -100.
    int lowest = defaultLowestDbm;
    for (const Reading& reading : readings) {
        if (reading.dBm)
            lowest = std::min(lowest, roundDownToTen(*reading.dBm));
    }
    // The owner's best may have left the span; its line stays on the scale.
    if (const std::optional<int> shown = best())
        lowest = std::min(lowest, roundDownToTen(*shown));
    return lowest;
}

int SignalChartWidget::highestDbm() const
{
    int highest = defaultHighestDbm;
    // Both count, so an owner's best above every kept reading stays inside the plot.
    for (const std::optional<int>& top : {strongestReading(), best()}) {
        if (top)
            highest = std::max(highest, roundUpToTen(*top));
    }
    return highest;
}

int SignalChartWidget::gridStep() const
{
    // At most four intervals, so that the labels keep apart on the short plot.
    const int span = highestDbm() - lowestDbm();
    // The smallest step with at most four intervals: a span of 60 takes 20, a span of 90 takes 25.
    for (const int step : {10, 20, 25, 50, 100}) {
        if (span <= 4 * step)
            return step;
    }
    return 200;
}

QRectF SignalChartWidget::plotArea() const
{
    // The widget minus header, scale, footer and margin: at 360 by 110 the plot is 292 by 78.
    return QRectF(scaleWidth, headerHeight, width() - scaleWidth - rightMargin,
                  height() - headerHeight - footerHeight);
}

double SignalChartWidget::yFor(double dBm) const
{
    const QRectF plot = plotArea();
    // Share 0 at lowestDbm is the bottom, 1 at highestDbm the top: -70 on a -100 to -40 scale is
    // 0.5, the middle.
    const double share = (dBm - lowestDbm()) / double(highestDbm() - lowestDbm());
    return plot.bottom() - share * plot.height();
}

QVector<QPolygonF> SignalChartWidget::traces() const
{
    QVector<QPolygonF> runs;
    if (readings.isEmpty())
        return runs;
    const QRectF plot = plotArea();
    const qint64 newest = readings.last().atMs;
    // A missing reading clears joined, so the next value starts a new run; a step longer than
    // longestJoinedStepMs also starts one.
    bool joined = false;
    qint64 previousAt = 0;
    for (const Reading& reading : readings) {
        if (!reading.dBm) {
            joined = false;
            continue;
        }
        if (!joined || reading.atMs - previousAt > longestJoinedStepMs)
            runs.append(QPolygonF());
        // The newest reading sits at the right edge, one spanMs old at the left, one half as old
        // in the middle.
        const double age = double(newest - reading.atMs) / spanMs;
        runs.last().append(QPointF(plot.right() - age * plot.width(), yFor(*reading.dBm)));
        joined = true;
        previousAt = reading.atMs;
    }
    return runs;
}

void SignalChartWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(Qt::NoPen);
    painter.setBrush(KespColors::progressTrack);
    painter.drawRoundedRect(QRectF(rect()), 4, 4);

    // Pixel sizes, not point sizes: the chart's room is fixed in pixels, and the text
    // must fit it whatever the system's font size; the painter scales both with the
    // screen's density.
    QFont small = font();
    small.setPixelSize(10);
    painter.setFont(small);
    const QRectF plot = plotArea();

    // Header: the current value where the eye starts, the best one on the right.
    const std::optional<int> now = current();
    const std::optional<int> strongest = best();
    const QRectF header(plot.left(), 0, plot.width(), headerHeight);
    QFont bold = small;
    bold.setPixelSize(11);
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(KespColors::accent);
    painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter,
                     tr("Aktuell: %1").arg(now ? dBmText(*now) : QStringLiteral("-")));
    painter.setFont(small);
    painter.setPen(Qt::white);
    painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter,
                     tr("Bestwert: %1").arg(strongest ? dBmText(*strongest) : QStringLiteral("-")));

    // Scale: a line and a label at every multiple of the step.
    const int step = gridStep();
    // The first multiple of the step at or above the bottom: lowest -90 with step 20 gives
    // ceil(-4.5) = -4, so -80.
    const int firstLine = static_cast<int>(std::ceil(lowestDbm() / double(step))) * step;
    for (int dBm = firstLine; dBm <= highestDbm(); dBm += step) {
        const double y = yFor(dBm);
        painter.setPen(QPen(gridLine, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(scaleText);
        // A 16-pixel box centred on the line, its text right-aligned 6 pixels short of the plot.
        painter.drawText(QRectF(0, y - 8, scaleWidth - 6, 16), Qt::AlignRight | Qt::AlignVCenter, dBmText(dBm));
    }
    painter.setPen(scaleText);
    const QRectF footer(plot.left(), plot.bottom(), plot.width(), footerHeight);
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, tr("-5 min"));
    painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, tr("jetzt"));

    // With no value among the kept readings the header and scale still show, but no best line or
    // trace is drawn, even with an owner's best.
    if (!strongestReading()) {
        painter.drawText(plot, Qt::AlignCenter, tr("Keine Messwerte"));
        return;
    }

    // Clipped to the plot widened by the trace width, so a line or dot at the edge keeps its full
    // thickness.
    painter.setClipRect(plot.adjusted(-traceWidth, -traceWidth, traceWidth, traceWidth));
    if (strongest) {
        painter.setPen(QPen(bestLine, 1, Qt::DashLine));
        const double bestY = yFor(*strongest);
        painter.drawLine(QPointF(plot.left(), bestY), QPointF(plot.right(), bestY));
    }

    painter.setPen(QPen(KespColors::accent, traceWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(KespColors::accent);
    for (const QPolygonF& run : traces()) {
        // A single point has no segment for drawPolyline, so it is drawn as a dot of radius
        // traceWidth, filled by the brush set above.
        if (run.size() == 1)
            painter.drawEllipse(run.first(), traceWidth, traceWidth);
        else
            painter.drawPolyline(run);
    }
}
