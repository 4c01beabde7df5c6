/*
 * Paints a track and, when a reading is set, a fill whose width is the reading's place between
 * barLowestDbm and barHighestDbm, coloured by SignalQuality::of through KespColors. setReading
 * stores the value and schedules a repaint; filled() and fillColour() give what paintEvent draws.
 */
#include "widgets/SignalBarWidget.h"

#include "widgets/KespColors.h"

#include <QPainter>

#include <algorithm>

namespace {

// Linear place of a value on the bar, clamped to 0..1: with a lowest of -100 and highest of -50,
// -75 gives 0.5 and anything below -100 gives 0.
double shareOf(int dBm)
{
    constexpr double lowest = SignalQuality::barLowestDbm;
    constexpr double span = SignalQuality::barHighestDbm - SignalQuality::barLowestDbm;
    return std::clamp((dBm - lowest) / span, 0.0, 1.0);
}

} // namespace

SignalBarWidget::SignalBarWidget(QWidget* parent)
    : QWidget(parent)
{
    // Stretches in width; height stays at the hint's 36.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SignalBarWidget::sizeHint() const
{
    return {480, 36};
}

void SignalBarWidget::setReading(std::optional<int> dBm)
{
    reading_ = dBm;
    update();
}

QColor SignalBarWidget::fillColour() const
{
    return KespColors::signalColour(SignalQuality::of(reading_));
}

double SignalBarWidget::filled() const
{
    return reading_ ? shareOf(*reading_) : 0.0;
}

void SignalBarWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel on each side so the antialiased rounded edge is not cut off.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(KespColors::progressTrack);
    painter.drawRoundedRect(track, 4, 4);
    if (reading_) {
        QRectF fill = track;
        // Same left edge, width scaled: filled() 0.5 on a 400-wide track gives a 200-wide fill.
        fill.setWidth(track.width() * filled());
        painter.setBrush(fillColour());
        painter.drawRoundedRect(fill, 4, 4);
    }
    // Where one quality ends and the next begins.
    painter.setPen(QPen(QColor(255, 255, 255, 160), 1, Qt::DashLine));
    // Lines placed through the same shareOf as the fill, so a reading exactly at a threshold ends
    // on its line.
    for (const int threshold : {SignalQuality::fairFrom, SignalQuality::goodFrom, SignalQuality::excellentFrom}) {
        const double x = track.left() + track.width() * shareOf(threshold);
        painter.drawLine(QPointF(x, track.top() + 3), QPointF(x, track.bottom() - 3));
    }
}
