/*
 * Draws the shared symbols: seven page icons on a 32 x 32 grid chosen by name, the product mark on
 * a 100 x 100 grid, the program icon built from that mark, and a gear, a lock, sync arrows and a
 * warning sign sized from the box, point or radius they are given. Each public function wraps its
 * drawing in save and restore, so pen, brush, transform and composition mode do not leak to the
 * caller. The page icon helpers save nothing themselves and rely on drawPageIcon for that.
 */
#include "Glyphs.h"

#include "Style.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace Glyphs {

namespace {

// Strokes of 2 pixels on whole coordinates cover whole pixel rows at 1x, so the
// plain icons stay crisp; the @2x variants get the same geometry doubled.
QPen strokePen(const QColor& colour, qreal width = 2.0)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void mobile(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Four signal bars rise in steps of 5 from a common baseline at y 27. Bar i starts at x 4 + 7i
    // and its top is at 27 minus its height, so the tallest spans y 5 to 27.
    const int heights[] = {7, 12, 17, 22};
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(4 + 7 * i, 27 - heights[i], 4, heights[i]), 1, 1);
}

void port(QPainter& p, const QColor& c)
{
    p.setPen(strokePen(c));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4, 5, 24, 22), 3, 3);
    // The jack's opening with its latch notch, and the contacts cut out of it.
    QPainterPath opening;
    opening.moveTo(9, 10);
    opening.lineTo(23, 10);
    opening.lineTo(23, 18);
    opening.lineTo(20, 18);
    opening.lineTo(20, 22);
    opening.lineTo(12, 22);
    opening.lineTo(12, 18);
    opening.lineTo(9, 18);
    opening.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(opening);
    // DestinationOut clears the destination wherever the black rectangles land, so the contacts
    // become transparent holes rather than black bars, and whatever lies behind the picture shows
    // through. The mode returns to SourceOver right away so that later drawing blends normally.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.setBrush(Qt::black);
    // Four contacts, each 1.5 wide and 4 deep from the opening's top edge, at x 11, 14, 17 and 20.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(11 + 3 * i, 10, 1.5, 4));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void lan(QPainter& p, const QColor& c)
{
    p.setPen(strokePen(c));
    p.setBrush(Qt::NoBrush);
    // The upper box feeds a stem down to y 17, a crossbar spans x 8 to 24, and two legs drop to y
    // 21. The lines are drawn before the filled boxes so that their round ends hide underneath
    // them.
    p.drawLine(QPointF(16, 12), QPointF(16, 17));
    p.drawLine(QPointF(8, 17), QPointF(24, 17));
    p.drawLine(QPointF(8, 17), QPointF(8, 21));
    p.drawLine(QPointF(24, 17), QPointF(24, 21));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(10, 3, 12, 9), 2, 2);
    p.drawRoundedRect(QRectF(2, 21, 12, 9), 2, 2);
    p.drawRoundedRect(QRectF(18, 21, 12, 9), 2, 2);
}

void wifi(QPainter& p, const QColor& c)
{
    // The centre sits low at y 26 so that the three arcs, of radii 7.5, 13.5 and 19.5, fan upward
    // between 45° and 135°. The outermost arc reaches up to y 6.5.
    const QPointF centre(16, 26);
    p.setPen(strokePen(c, 2.5));
    p.setBrush(Qt::NoBrush);
    for (qreal r : {7.5, 13.5, 19.5})
        p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(centre, 2.75, 2.75);
}

void zepa(QPainter& p, const QColor& c)
{
    // Remote access: a globe.
    p.setPen(strokePen(c));
    p.setBrush(Qt::NoBrush);
    // The outer circle and a narrow ellipse of half-width 5.5 form the globe and its meridian. The
    // equator and two thinner parallels at y 10 and 22 cross them.
    p.drawEllipse(QPointF(16, 16), 12, 12);
    p.drawEllipse(QPointF(16, 16), 5.5, 12);
    p.drawLine(QPointF(4, 16), QPointF(28, 16));
    p.setPen(strokePen(c, 1.5));
    p.drawLine(QPointF(6.5, 10), QPointF(25.5, 10));
    p.drawLine(QPointF(6.5, 22), QPointF(25.5, 22));
}

void security(QPainter& p, const QColor& c)
{
    QPainterPath shield;
    // The shield is symmetric about x 16: each curve on the right is mirrored on the left, from
    // the top at y 3 down to the point at y 29.5.
    shield.moveTo(16, 3);
    shield.cubicTo(19.5, 5.5, 23.5, 6.5, 27, 6.5);
    shield.lineTo(27, 15);
    shield.cubicTo(27, 21.5, 22.5, 26.5, 16, 29.5);
    shield.cubicTo(9.5, 26.5, 5, 21.5, 5, 15);
    shield.lineTo(5, 6.5);
    shield.cubicTo(8.5, 6.5, 12.5, 5.5, 16, 3);
    shield.closeSubpath();
    p.setPen(strokePen(c));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shield);
    p.setPen(strokePen(c, 2.5));
    QPainterPath check;
    check.moveTo(11, 16);
    check.lineTo(14.5, 19.5);
    check.lineTo(21, 12.5);
    p.drawPath(check);
}

void firmware(QPainter& p, const QColor& c)
{
    // A chip with its pins.
    p.setPen(strokePen(c));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(8, 8, 16, 16), 2.5, 2.5);
    for (int i = 0; i < 3; ++i) {
        // There are three pins, at 12, 16 and 20, on each of the four sides. Each pin runs from 3
        // to 6 or from 26 to 29, ending 2 short of the body's edges at 8 and 24.
        const qreal at = 12 + 4 * i;
        p.drawLine(QPointF(at, 3), QPointF(at, 6));
        p.drawLine(QPointF(at, 26), QPointF(at, 29));
        p.drawLine(QPointF(3, at), QPointF(6, at));
        p.drawLine(QPointF(26, at), QPointF(29, at));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(12, 12, 8, 8), 1, 1);
}

} // namespace

// The name must match one of the seven base names exactly, case included. An unknown name draws
// nothing and returns false, after the painter is restored just as on success.
bool drawPageIcon(QPainter& painter, const QString& name, const QColor& colour)
{
    painter.save();
    if (name == QLatin1String("Mobile"))
        mobile(painter, colour);
    else if (name == QLatin1String("Port1"))
        port(painter, colour);
    else if (name == QLatin1String("LAN"))
        lan(painter, colour);
    else if (name == QLatin1String("WiFi"))
        wifi(painter, colour);
    else if (name == QLatin1String("ZEPA"))
        zepa(painter, colour);
    else if (name == QLatin1String("Security"))
        security(painter, colour);
    else if (name == QLatin1String("Firmware"))
        firmware(painter, colour);
    else {
        painter.restore();
        return false;
    }
    painter.restore();
    return true;
}

void drawMark(QPainter& p, const QRectF& box, const QColor& body, const QColor& waves)
{
    // Designed on a 100 x 100 grid.
    p.save();
    // Translating to the box and scaling each axis separately maps the 100 x 100 grid onto the
    // box. A box that is not square therefore stretches the mark, and the wave pen's width of 9
    // scales with it.
    p.translate(box.topLeft());
    p.scale(box.width() / 100.0, box.height() / 100.0);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(14, 60, 72, 26), 8, 8);
    p.drawRoundedRect(QRectF(45, 36, 10, 28), 5, 5);
    QPen wavePen(waves, 9);
    wavePen.setCapStyle(Qt::RoundCap);
    p.setPen(wavePen);
    p.setBrush(Qt::NoBrush);
    for (qreal r : {17.0, 33.0})
        p.drawArc(QRectF(50 - r, 38 - r, 2 * r, 2 * r), 40 * 16, 100 * 16);
    p.restore();
}

void drawProgramIcon(QPainter& p, const QRectF& box)
{
    p.save();
    p.setPen(Qt::NoPen);
    QLinearGradient tile(box.topLeft(), box.bottomLeft());
    tile.setColorAt(0, Style::navyRaised);
    tile.setColorAt(1, Style::navy);
    p.setBrush(tile);
    // Corner radius and inset follow the box width. For a box 256 wide the radius is 51.2 and the
    // inset 25.6, and the mark's box moves in by 15.36 at the top and 35.84 at the bottom, which
    // lifts the mark above the tile's centre.
    const qreal radius = box.width() * 0.2;
    p.drawRoundedRect(box, radius, radius);
    const qreal inset = box.width() * 0.1;
    drawMark(p, box.adjusted(inset, inset * 0.6, -inset, -inset * 1.4), Style::paper, Style::accent);
    p.restore();
}

void drawGear(QPainter& p, const QPointF& centre, qreal radius, int teeth, qreal turn,
              const QColor& colour)
{
    // Trapezoid teeth on a ring, with a hole in the middle.
    const qreal root = radius * 0.78;
    // Each tooth takes one step of 2π / teeth. It rises from the root at -0.30 step to the tip at
    // -0.16, crosses the tip to +0.16, drops to the root at +0.30 and follows the root to +0.70,
    // where the next tooth starts. With 10 teeth a step is 36°, so a tip covers about 11.5° and a
    // gap about 14.4°.
    const qreal step = 2 * M_PI / teeth;
    QPainterPath gear;
    for (int i = 0; i < teeth; ++i) {
        // turn is in radians. Because y points down, growing angles go clockwise on screen.
        const qreal a = turn + i * step;
        const QPointF pts[] = {
            centre + QPointF(std::cos(a - step * 0.30), std::sin(a - step * 0.30)) * root,
            centre + QPointF(std::cos(a - step * 0.16), std::sin(a - step * 0.16)) * radius,
            centre + QPointF(std::cos(a + step * 0.16), std::sin(a + step * 0.16)) * radius,
            centre + QPointF(std::cos(a + step * 0.30), std::sin(a + step * 0.30)) * root,
            centre + QPointF(std::cos(a + step * 0.70), std::sin(a + step * 0.70)) * root,
        };
        if (i == 0)
            gear.moveTo(pts[0]);
        for (const QPointF& pt : pts)
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    // Under the odd-even rule the inner circle, at 32% of the radius, is enclosed twice and stays
    // unfilled, which makes it a hole.
    gear.addEllipse(centre, radius * 0.32, radius * 0.32);
    gear.setFillRule(Qt::OddEvenFill);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(gear);
    p.restore();
}

void drawLock(QPainter& p, const QRectF& box, const QColor& colour)
{
    p.save();
    const qreal w = box.width();
    const qreal h = box.height();
    // All measures scale with the box; the shackle is 14% of the width thick.
    QPen shackle(colour, w * 0.14);
    shackle.setCapStyle(Qt::FlatCap);
    p.setPen(shackle);
    p.setBrush(Qt::NoBrush);
    const QRectF loop(box.left() + w * 0.22, box.top() + w * 0.07, w * 0.56, h * 0.62);
    QPainterPath arch;
    // The shackle's legs run from 48% of the height up to the arch. The body starts at 44%, so the
    // legs overlap it and no gap shows. arcTo from 180° with a sweep of -180° passes over the top,
    // from the left leg to the right.
    arch.moveTo(loop.left(), box.top() + h * 0.48);
    arch.lineTo(loop.left(), loop.top() + loop.width() / 2);
    arch.arcTo(QRectF(loop.left(), loop.top(), loop.width(), loop.width()), 180, -180);
    arch.lineTo(loop.right(), box.top() + h * 0.48);
    p.drawPath(arch);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(box.left(), box.top() + h * 0.44, w, h * 0.56), w * 0.12, w * 0.12);
    p.restore();
}

void drawSync(QPainter& p, const QPointF& centre, qreal r, const QColor& colour)
{
    // Two arrows chasing each other round a circle.
    p.save();
    QPen pen(colour, r * 0.26);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF ring(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    p.drawArc(ring, 30 * 16, 125 * 16);
    p.drawArc(ring, 210 * 16, 125 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The heads sit at 30° and 210°, the starts of the two arcs, and each points along the
    // clockwise tangent (sin a, cos a). Each arc spans 125°, which leaves a 55° gap for the head.
    // The head's tip lies s = 0.42 r ahead, and its base reaches 0.9 s to either side across the
    // ring.
    for (qreal deg : {30.0, 210.0}) {
        const qreal a = qDegreesToRadians(deg);
        const QPointF tip = centre + QPointF(std::cos(a), -std::sin(a)) * r;
        const QPointF along(std::sin(a), std::cos(a)); // clockwise tangent
        const QPointF out(std::cos(a), -std::sin(a));
        const qreal s = r * 0.42;
        const QPointF head[] = {tip + along * s, tip + out * s * 0.9, tip - out * s * 0.9};
        p.drawPolygon(head, 3);
    }
    p.restore();
}

void drawWarningSign(QPainter& p, const QRectF& box)
{
    p.save();
    QPainterPath triangle;
    triangle.moveTo(box.center().x(), box.top());
    triangle.lineTo(box.right(), box.bottom());
    triangle.lineTo(box.left(), box.bottom());
    triangle.closeSubpath();
    // The edge pen, 8% of the width with round joins, is stroked over the filled triangle and
    // rounds its corners. Half of its width lies outside the box.
    QPen edge(Style::warning, box.width() * 0.08);
    edge.setJoinStyle(Qt::RoundJoin);
    p.setPen(edge);
    p.setBrush(Style::warning);
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(Style::navy);
    const qreal w = box.width();
    const qreal cx = box.center().x();
    // The exclamation bar spans 32% to 68% of the height and its dot sits at 82%, both painted
    // navy on the yellow triangle.
    p.drawRoundedRect(QRectF(cx - w * 0.055, box.top() + box.height() * 0.32, w * 0.11,
                             box.height() * 0.36),
                      w * 0.05, w * 0.05);
    p.drawEllipse(QPointF(cx, box.top() + box.height() * 0.82), w * 0.065, w * 0.065);
    p.restore();
}

} // namespace Glyphs
