#include "Pictures.h"

#include "Canvas.h"
#include "Glyphs.h"
#include "Style.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace Pictures {

namespace {

// A line of hills across the whole width: a sum of two gentle waves.
qreal hillTop(qreal x, qreal base, qreal height, qreal phase, qreal waves)
{
    const qreal u = x / 800.0 * 2 * M_PI;
    return base - height * (0.6 * std::sin(u * waves + phase) + 0.4 * std::sin(u * waves * 2.3 + phase * 1.7));
}

QPainterPath hills(qreal base, qreal height, qreal phase, qreal waves)
{
    QPainterPath path(QPointF(0, 600));
    for (int x = 0; x <= 800; x += 10)
        path.lineTo(x, hillTop(x, base, height, phase, waves));
    path.lineTo(800, 600);
    path.closeSubpath();
    return path;
}

void drawMast(QPainter& p, const QPointF& foot, qreal height, const QColor& colour)
{
    // A slim lattice mast on a far hill, a quiet nod to what the router talks to.
    p.save();
    QPen pen(colour, 1.4);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const int sections = 5;
    auto half = [&](qreal t) { return 8.0 * (1 - t) + 2.0 * t; };   // half width at height fraction t
    auto y = [&](qreal t) { return foot.y() - height * t; };
    p.drawLine(QPointF(foot.x() - half(0), y(0)), QPointF(foot.x() - half(1), y(1)));
    p.drawLine(QPointF(foot.x() + half(0), y(0)), QPointF(foot.x() + half(1), y(1)));
    for (int i = 0; i < sections; ++i) {
        const qreal t0 = qreal(i) / sections;
        const qreal t1 = qreal(i + 1) / sections;
        p.drawLine(QPointF(foot.x() - half(t0), y(t0)), QPointF(foot.x() + half(t1), y(t1)));
        p.drawLine(QPointF(foot.x() + half(t0), y(t0)), QPointF(foot.x() - half(t1), y(t1)));
        p.drawLine(QPointF(foot.x() - half(t1), y(t1)), QPointF(foot.x() + half(t1), y(t1)));
    }
    p.drawLine(QPointF(foot.x(), y(1)), QPointF(foot.x(), y(1) - 10));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(foot.x() - 7, y(0.86) - 5, 3, 11), 1, 1);
    p.drawRoundedRect(QRectF(foot.x() + 4, y(0.86) - 5, 3, 11), 1, 1);
    p.restore();
}

void drawBadge(QPainter& p)
{
    // Ends well above the page pictures' card (y 120), shadow included.
    const QRectF badge(24, 0, 128, 108);
    QPainterPath shape;
    shape.moveTo(badge.topLeft());
    shape.lineTo(badge.topRight());
    shape.lineTo(badge.right(), badge.bottom() - 16);
    shape.quadTo(badge.right(), badge.bottom(), badge.right() - 16, badge.bottom());
    shape.lineTo(badge.left() + 16, badge.bottom());
    shape.quadTo(badge.left(), badge.bottom(), badge.left(), badge.bottom() - 16);
    shape.closeSubpath();

    p.save();
    p.setPen(Qt::NoPen);
    // A soft shadow: the shape a few times, each lower and fainter.
    p.setBrush(QColor(15, 29, 46, 14));
    for (int i = 1; i <= 5; ++i)
        p.drawPath(shape.translated(0, i));
    p.setBrush(Style::paper);
    p.drawPath(shape);
    p.setBrush(Style::accent);
    p.drawRect(QRectF(badge.left(), 0, badge.width(), 4));

    Glyphs::drawMark(p, QRectF(badge.center().x() - 24, 10, 48, 48), Style::navy, Style::accent);
    p.setPen(Style::ink);
    p.setFont(Style::font(23, true));
    Canvas::text(p, QRectF(badge.left(), 57, badge.width(), 28), Qt::AlignCenter, QStringLiteral("KESP"));
    p.setPen(Style::accentDeep);
    p.setFont(Style::font(12, true));
    Canvas::text(p, QRectF(badge.left(), 85, badge.width(), 16), Qt::AlignCenter, QStringLiteral("Rovured M"));
    p.restore();
}

} // namespace

void drawBackground(QPainter& p)
{
    // Sky: pale and even where the editor puts its fields.
    QLinearGradient sky(0, bandHeight, 0, 600);
    sky.setColorAt(0, QColor(221, 235, 245));
    sky.setColorAt(0.55, QColor(242, 247, 251));
    sky.setColorAt(1, QColor(236, 243, 247));
    p.fillRect(QRectF(0, 0, 800, 600), sky);

    QRadialGradient sun(QPointF(640, 190), 300);
    sun.setColorAt(0, QColor(255, 255, 255, 170));
    sun.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, 800, 600), sun);

    // The mast first, so that the hill covers its foot.
    drawMast(p, QPointF(688, hillTop(688, 470, 26, 0.8, 1.0) + 6), 70, QColor(190, 208, 220));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 228, 236));
    p.drawPath(hills(470, 26, 0.8, 1.0));
    p.setBrush(QColor(201, 219, 227));
    p.drawPath(hills(515, 20, 2.4, 1.4));
    p.setBrush(QColor(188, 210, 216));
    p.drawPath(hills(562, 16, 4.1, 0.9));

    // The band and a thin accent edge below it.
    p.fillRect(QRectF(0, 0, 800, bandHeight), Style::navy);
    p.fillRect(QRectF(0, bandHeight, 800, 2), QColor(29, 187, 247, 140));

    drawBadge(p);
}

} // namespace Pictures
