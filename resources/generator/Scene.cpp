/*
 * Draws the scene the page pictures share, a notebook joined by a cable to the router, and reports
 * where port 2 and the configuration button are so that callers can place marks and numbers beside
 * them. Every position derives from the rectangles passed in. Port 1 is fixed relative to the
 * body, and port 2 and the button follow from it. The cable path starts at the notebook's side and
 * ends below port 2. drawCable strokes the path from cablePath, and the pulses follow whichever
 * path the caller passes in.
 */
#include "Scene.h"

#include "Canvas.h"
#include "Style.h"

#include <QPainter>

namespace Scene {

namespace {

const qreal portWidth = 36;
const qreal portHeight = 28;

// Port 1 stands 26 in from the body's left and 58 above its bottom. For the pages' body (452, 206,
// 250, 120) it covers x 478 to 514 and y 268 to 296.
QRectF port1(const QRectF& body)
{
    return QRectF(body.left() + 26, body.bottom() - 58, portWidth, portHeight);
}

void drawJack(QPainter& p, const QRectF& r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 212, 224));
    p.drawRoundedRect(r, 3, 3);
    QPainterPath opening;
    // The opening is inset 6 on each side and its main part stops 14 above the jack's bottom. The
    // latch notch, between 28% and 72% of the opening's width, goes 4 further down and leaves 4 of
    // the jack face below it.
    const qreal l = r.left() + 6, t = r.top() + 6, w = r.width() - 12, h = r.height() - 14;
    opening.moveTo(l, t);
    opening.lineTo(l + w, t);
    opening.lineTo(l + w, t + h);
    opening.lineTo(l + w * 0.72, t + h);
    opening.lineTo(l + w * 0.72, t + h + 4);
    opening.lineTo(l + w * 0.28, t + h + 4);
    opening.lineTo(l + w * 0.28, t + h);
    opening.lineTo(l, t + h);
    opening.closeSubpath();
    p.setBrush(Style::navyDeep);
    p.drawPath(opening);
}

void drawMarkRing(QPainter& p, const QRectF& r, qreal radius)
{
    QPen ring(Style::accent, 2.5);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, radius, radius);
}

} // namespace

QRectF port2(const QRectF& body)
{
    // Port 2 lies one port width plus 22 to the right of port 1, at x 536 for the pages' body.
    return port1(body).translated(portWidth + 22, 0);
}

QRectF configurationButton(const QRectF& body)
{
    const QRectF p2 = port2(body);
    // The button sits 52 in from the right edge and 3 below port 2's top. A 22-high button beside
    // a 28-high port therefore shares the port's centre row: x 650, y 271 on the pages.
    return QRectF(body.right() - 52, p2.top() + 3, 22, 22);
}

void drawNotebook(QPainter& p, const QRectF& screen)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Style::navy);
    p.drawRoundedRect(screen, 10, 10);
    const QRectF display = screen.adjusted(9, 9, -9, -9);
    QLinearGradient glow(display.topLeft(), display.bottomRight());
    glow.setColorAt(0, QColor(226, 244, 253));
    glow.setColorAt(1, QColor(188, 228, 248));
    p.setBrush(glow);
    p.drawRect(display);
    // A miniature of the assistant on the screen: band, icons, two fields.
    p.setBrush(Style::navy);
    // Five icon dots 20 apart, three white fields with grey labels to their left, and an accent
    // button at the lower right, all placed relative to the display.
    p.drawRect(QRectF(display.left(), display.top(), display.width(), 16));
    p.setBrush(Style::accent);
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(display.left() + 52 + 20 * i, display.top() + 8), 3.5, 3.5);
    p.setBrush(QColor(255, 255, 255, 235));
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(display.center().x() - 20, display.top() + 30 + 18 * i, 64, 10), 2, 2);
    p.setBrush(QColor(120, 150, 175));
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(display.center().x() - 62, display.top() + 32 + 18 * i, 34, 6), 2, 2);
    p.setBrush(Style::accent);
    p.drawRoundedRect(QRectF(display.center().x() + 4, display.bottom() - 18, 40, 10), 2, 2);

    // Keyboard deck, seen from the front.
    QPainterPath deck;
    // The deck starts one pixel below the screen and is 16 high. It reaches 14 past the screen at
    // its top and 26 at its bottom corners, which two quadratic curves round off.
    const qreal top = screen.bottom() + 1;
    deck.moveTo(screen.left() - 14, top);
    deck.lineTo(screen.right() + 14, top);
    deck.lineTo(screen.right() + 26, top + 12);
    deck.quadTo(screen.right() + 26, top + 16, screen.right() + 20, top + 16);
    deck.lineTo(screen.left() - 20, top + 16);
    deck.quadTo(screen.left() - 26, top + 16, screen.left() - 26, top + 12);
    deck.closeSubpath();
    p.setBrush(Style::navyRaised);
    p.drawPath(deck);
    p.setBrush(Style::navyLine);
    p.drawRoundedRect(QRectF(screen.center().x() - 24, top, 48, 4), 2, 2);
    p.restore();
}

void drawDevice(QPainter& p, const QRectF& body, const DeviceMarks& marks)
{
    p.save();
    // Antennas behind the housing.
    p.setPen(Qt::NoPen);
    p.setBrush(Style::navyRaised);
    // The antennas, 44 high, start 34 above the housing and are drawn before it, so the housing
    // covers their lower 10.
    for (qreal x : {body.left() + 28, body.right() - 36})
        p.drawRoundedRect(QRectF(x, body.top() - 34, 8, 44), 4, 4);

    p.setBrush(Style::navy);
    p.drawRoundedRect(body, 14, 14);
    p.setBrush(Style::navyRaised);
    p.drawRoundedRect(QRectF(body.left() + 8, body.top() + 8, body.width() - 16, 4), 2, 2);

    p.setFont(Style::font(13, true));
    p.setPen(Style::textOnNavy);
    Canvas::text(p, QRectF(body.left() + 20, body.top() + 18, 150, 20), Qt::AlignLeft | Qt::AlignVCenter,
                 QStringLiteral("KESP Rovured M"));
    p.setPen(Qt::NoPen);
    const QColor leds[] = {Style::led, Style::accent, Style::accent};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(leds[i]);
        p.drawEllipse(QPointF(body.right() - 58 + 16 * i, body.top() + 28), 4, 4);
    }

    const QRectF p1 = port1(body);
    const QRectF p2 = port2(body);
    drawJack(p, p1);
    drawJack(p, p2);
    const QRectF button = configurationButton(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 212, 224));
    p.drawEllipse(button);
    p.setBrush(QColor(150, 166, 184));
    p.drawEllipse(button.adjusted(5, 5, -5, -5));

    p.setFont(Style::font(11));
    p.setPen(Style::textOnNavySoft);
    // Labels above the jacks: the plugged cable hangs down in front of the housing.
    const qreal labelTop = p1.top() - 19;
    // labelTop puts the 16-high labels 3 above the jacks, and the button's label shares the same
    // row.
    Canvas::text(p, QRectF(p1.center().x() - 28, labelTop, 56, 16), Qt::AlignCenter, QStringLiteral("Port 1"));
    Canvas::text(p, QRectF(p2.center().x() - 28, labelTop, 56, 16), Qt::AlignCenter, QStringLiteral("Port 2"));
    Canvas::text(p, QRectF(button.center().x() - 30, labelTop, 60, 16), Qt::AlignCenter, QStringLiteral("Konfig."));

    // The rings sit 5 outside the port and the button. For the button's 32-square ring, a radius
    // of 16 makes it a full circle.
    if (marks.port2)
        drawMarkRing(p, p2.adjusted(-5, -5, 5, 5), 6);
    if (marks.button)
        drawMarkRing(p, button.adjusted(-5, -5, 5, 5), 16);
    p.restore();
}

QPainterPath cablePath(const QRectF& screen, const QRectF& body)
{
    // Leaves the notebook's right side, sags below both and rises into the
    // plug in port 2 from underneath.
    const QPointF start(screen.right() + 28, screen.bottom() + 9);
    const QRectF p2 = port2(body);
    const QPointF end(p2.center().x(), p2.bottom() + 20);
    // The cable sags to 44 below the router. On the pages it goes from (358, 311) down to y 370
    // and back up to (554, 316), 20 below port 2, where drawCable's strain relief covers its end.
    const qreal sag = body.bottom() + 44;
    QPainterPath path(start);
    // The first curve leaves horizontally and levels out at the sag 130 to the right of the start.
    // The second runs along the sag and, with its last control point straight below the end, rises
    // vertically into it.
    path.cubicTo(start + QPointF(60, 0), QPointF(start.x() + 60, sag), QPointF(start.x() + 130, sag));
    path.cubicTo(QPointF(end.x() - 40, sag), QPointF(end.x(), sag), end);
    return path;
}

void drawCable(QPainter& p, const QRectF& screen, const QRectF& body)
{
    p.save();
    QPen pen(Style::cable, 6);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(cablePath(screen, body));

    // Plug in the notebook's side socket.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 212, 224));
    // This must match the start in cablePath, or the side plug would not sit on the cable's end.
    const QPointF start(screen.right() + 28, screen.bottom() + 9);
    p.drawRoundedRect(QRectF(start.x() - 8, start.y() - 6, 12, 12), 2, 2);

    // Plug in port 2: the latch housing over the jack and its strain relief.
    const QRectF p2 = port2(body);
    p.setBrush(QColor(226, 234, 241));
    // The plug body sits over the jack, slightly lower, with a latch bar across it. The strain
    // relief below runs from p2.bottom + 1 to + 21 and so hides the cable's flat end at + 20.
    p.drawRoundedRect(p2.adjusted(2, 4, -2, 2), 3, 3);
    p.setBrush(QColor(176, 192, 208));
    p.drawRect(QRectF(p2.left() + 8, p2.top() + 9, p2.width() - 16, 5));
    p.setBrush(Style::cable);
    p.drawRoundedRect(QRectF(p2.center().x() - 7, p2.bottom() + 1, 14, 20), 3, 3);
    p.restore();
}

void drawCablePulses(QPainter& p, const QPainterPath& cable, qreal phase, int count)
{
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        // Pulses are spaced 1/count apart along the path and shifted by phase/count. With count 4
        // and phase 0 they sit at 0, 0.25, 0.5 and 0.75, and the one at 0 is skipped. At phase
        // 0.75 the fourth pulse lands at 0.9375 and is skipped as well. The fractions are of the
        // path's length, as pointAtPercent measures it.
        const qreal t = (i + phase) / count;
        if (t < 0.04 || t > 0.92)
            continue;                   // keep the pulses off the plugs
        const QPointF at = cable.pointAtPercent(t);
        QRadialGradient glow(at, 11);
        glow.setColorAt(0, QColor(29, 187, 247, 150));
        glow.setColorAt(1, QColor(29, 187, 247, 0));
        p.setBrush(glow);
        p.drawEllipse(at, 11, 11);
        p.setBrush(Style::accent);
        p.drawEllipse(at, 4.5, 4.5);
        p.setBrush(Style::paper);
        p.drawEllipse(at, 2, 2);
    }
    p.restore();
}

void drawStepNumber(QPainter& p, const QPointF& centre, qreal radius, int number)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Style::accent);
    p.drawEllipse(centre, radius, radius);
    p.setPen(Style::paper);
    // The font size grows with the radius, so the number scales with its circle. It is centred in
    // the circle's bounding square.
    p.setFont(Style::font(radius * 1.15, true));
    Canvas::text(p, QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                 Qt::AlignCenter, QString::number(number));
    p.restore();
}

} // namespace Scene
