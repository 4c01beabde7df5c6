/*
 * Draws the two dialog pictures: an animated upload picture of 400 x 150, drawn once per frame,
 * and a still reboot picture of 750 x 290. Both start from the same dark ground with an accent bar
 * and a hairline, then add small scene parts and captions. Every caption goes through
 * Canvas::text, so a caption that does not fit its box is recorded. Its words come from words(),
 * in whatever language was set before drawing. The reboot picture leaves empty the band where the
 * dialog paints its own progress bar, and an assertion checks the status line against that band.
 */
#include "Pictures.h"

#include "Canvas.h"
#include "Glyphs.h"
#include "Style.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace Pictures {

namespace {

// Dialogs are dark like the window band they hang from; a lighter hairline
// sets them off from it.
void drawDialogGround(QPainter& p, const QSizeF& size)
{
    // This fills the whole picture first, so every later step paints over navy; the 3-pixel accent
    // bar then covers the top rows.
    p.fillRect(QRectF(QPointF(0, 0), size), Style::navy);
    p.fillRect(QRectF(0, 0, size.width(), 3), Style::accent);
    p.setPen(QPen(Style::navyLine, 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel offset centres the 1-pixel outline on the outermost pixel rows and columns.
    // At 1x it therefore covers exactly one pixel on each edge instead of blurring across two.
    p.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
}

// A reduced notebook for the upload picture: a frame, a glowing display inset by 5 with a navy
// title band 7 high across its top, and a keyboard deck that widens from 8 to 14 beyond the frame
// on each side. Save and restore keep the pen and brush changes local.
void drawSmallNotebook(QPainter& p, const QRectF& screen)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Style::navyLine);
    p.drawRoundedRect(screen, 5, 5);
    QLinearGradient glow(screen.topLeft(), screen.bottomRight());
    glow.setColorAt(0, QColor(226, 244, 253));
    glow.setColorAt(1, QColor(160, 215, 244));
    p.setBrush(glow);
    p.drawRect(screen.adjusted(5, 5, -5, -5));
    p.setBrush(Style::navy);
    p.drawRect(QRectF(screen.left() + 5, screen.top() + 5, screen.width() - 10, 7));
    QPainterPath deck;
    deck.moveTo(screen.left() - 8, screen.bottom() + 1);
    deck.lineTo(screen.right() + 8, screen.bottom() + 1);
    deck.lineTo(screen.right() + 14, screen.bottom() + 8);
    deck.lineTo(screen.left() - 14, screen.bottom() + 8);
    deck.closeSubpath();
    p.setBrush(QColor(96, 120, 146));
    p.drawPath(deck);
    p.restore();
}

// A reduced router with two antennas rising 22 above the housing, three LEDs and two jacks along
// the bottom. Save and restore keep the brush changes from reaching the caller.
void drawSmallDevice(QPainter& p, const QRectF& body)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(96, 120, 146));
    p.drawRoundedRect(QRectF(body.left() + 12, body.top() - 22, 5, 28), 2.5, 2.5);
    p.drawRoundedRect(QRectF(body.right() - 17, body.top() - 22, 5, 28), 2.5, 2.5);
    p.setBrush(Style::navyLine);
    p.drawRoundedRect(body, 8, 8);
    const QColor leds[] = {Style::led, Style::accent, Style::accent};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(leds[i]);
        p.drawEllipse(QPointF(body.left() + 14 + 10 * i, body.top() + 11), 3, 3);
    }
    p.setBrush(QColor(200, 212, 224));
    for (int i = 0; i < 2; ++i)
        p.drawRoundedRect(QRectF(body.left() + 10 + 18 * i, body.bottom() - 16, 13, 10), 1.5, 1.5);
    p.restore();
}

// Keep out of the progress band (x 225-525, y 190-198) with a margin for the
// outline and its antialiasing: the dialog paints its bar there.
const QRectF progressKeepOut(215, 180, 320, 28);

} // namespace

void drawUpload(QPainter& p, int frame, int frameCount)
{
    drawDialogGround(p, QSizeF(400, 150));
    p.setPen(Style::textOnNavy);
    p.setFont(Style::font(14, true));
    Canvas::text(p, QRectF(16, 14, 368, 26), Qt::AlignCenter,
                 words("Die Firmware wird auf das Gerät geladen …", "Uploading the firmware to the router …"));

    // The notebook on the left and the router on the right bracket the dot row, which runs between
    // them from x 124 to 276.
    drawSmallNotebook(p, QRectF(36, 62, 60, 40));
    drawSmallDevice(p, QRectF(300, 70, 70, 40));

    // Eight dots; a bright head with a fading tail steps one dot per frame
    // towards the router and starts over at the notebook.
    const int dots = frameCount + 2;
    // Dot i sits at first + (last - first) * i / (dots - 1), so the end dots land exactly on 124
    // and 276. With frameCount 6 there are eight dots, 152 / 7 ≈ 21.7 apart.
    const qreal first = 124, last = 276;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < dots; ++i) {
        const QPointF at(first + (last - first) * i / (dots - 1), 90);
        // behind counts how far dot i lies behind the head, which stands at dot frame + 2. At
        // frame 0 the head is dot 2 and dots 1 and 0 form the tail; at the last frame, frameCount
        // - 1, the head reaches the final dot, frameCount + 1. Dots ahead of the head get negative
        // values and, like dots more than two behind, are drawn dim white.
        const int behind = frame + 2 - i;
        // The head is a soft glow of radius 13, fading to transparent, under a solid accent dot of
        // radius 6.
        if (behind == 0) {
            QRadialGradient glow(at, 13);
            glow.setColorAt(0, QColor(29, 187, 247, 160));
            glow.setColorAt(1, QColor(29, 187, 247, 0));
            p.setBrush(glow);
            p.drawEllipse(at, 13, 13);
            p.setBrush(Style::accent);
            p.drawEllipse(at, 6, 6);
        } else if (behind == 1 || behind == 2) {
            QColor c = Style::accent;
            c.setAlpha(behind == 1 ? 190 : 110);
            p.setBrush(c);
            p.drawEllipse(at, 5, 5);
        } else {
            p.setBrush(QColor(255, 255, 255, 46));
            p.drawEllipse(at, 4, 4);
        }
    }

    p.setPen(Style::textOnNavySoft);
    p.setFont(Style::font(12));
    Canvas::text(p, QRectF(16, 118, 368, 20), Qt::AlignCenter,
                 words("Bitte warten und das Gerät nicht trennen.", "Please wait and do not disconnect the router."));
}

// The still picture shown while the router installs and restarts: a badge with turning gears on
// the left, three message lines to its right above the dialog's own progress bar, and a warning
// strip along the bottom.
void drawReboot(QPainter& p)
{
    drawDialogGround(p, QSizeF(750, 290));

    // Device badge with two meshing gears and the arcs of their turning.
    const QPointF centre(118, 112);
    p.setPen(Qt::NoPen);
    p.setBrush(Style::navyRaised);
    // The fill is drawn without a pen, so the badge gets its translucent accent outline in a
    // second pass over the same circle.
    p.drawEllipse(centre, 78, 78);
    p.setPen(QPen(QColor(29, 187, 247, 90), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 78, 78);

    const QRectF body(centre.x() - 50, centre.y() + 10, 100, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(96, 120, 146));
    p.drawRoundedRect(QRectF(body.left() + 14, body.top() - 20, 5, 26), 2.5, 2.5);
    p.drawRoundedRect(QRectF(body.right() - 19, body.top() - 20, 5, 26), 2.5, 2.5);
    p.setBrush(Style::navyLine);
    p.drawRoundedRect(body, 8, 8);
    const QColor leds[] = {Style::led, Style::accent, Style::warning};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(leds[i]);
        p.drawEllipse(QPointF(body.left() + 16 + 11 * i, body.center().y()), 3.2, 3.2);
    }

    const QPointF big(centre.x() - 8, centre.y() - 30);
    const QPointF small(centre.x() + 30, centre.y() - 52);
    Glyphs::drawGear(p, big, 28, 10, 0.12, Style::accent);
    Glyphs::drawGear(p, small, 17, 8, 0.55, Style::paper);
    QPen turn(QColor(255, 255, 255, 150), 2.5);
    turn.setCapStyle(Qt::RoundCap);
    p.setPen(turn);
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, counted counter-clockwise from three o'clock.
    // The big gear's arc runs from 150° to 220°, and the small gear's from -40° to 40°.
    p.drawArc(QRectF(big.x() - 38, big.y() - 38, 76, 76), 150 * 16, 70 * 16);
    p.drawArc(QRectF(small.x() - 25, small.y() - 25, 50, 50), -40 * 16, 80 * 16);
    // Arrow heads show the direction: the big gear clockwise, the small one against it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    // The head sits at the start of the big arc, 150° at radius 38. The sine is negated because y
    // points down, which puts the point upper left of the gear, on the arc.
    const QPointF a1 = big + QPointF(std::cos(qDegreesToRadians(150.0)), -std::sin(qDegreesToRadians(150.0))) * 38;
    const QPointF h1[] = {a1 + QPointF(6, -5), a1 + QPointF(-7, -4), a1 + QPointF(0, 6)};
    p.drawPolygon(h1, 3);
    // This head sits at 40°, the end of the small gear's arc, at its radius of 25.
    const QPointF a2 = small + QPointF(std::cos(qDegreesToRadians(40.0)), -std::sin(qDegreesToRadians(40.0))) * 25;
    const QPointF h2[] = {a2 + QPointF(-6, -4), a2 + QPointF(6, -6), a2 + QPointF(2, 6)};
    p.drawPolygon(h2, 3);

    // Messages, left-aligned with the progress bar below them.
    const qreal left = 225, width = 750 - 30 - left;
    // The text column starts at x 225, the left edge of the progress band, and stops 30 short of
    // the right edge, so it is 495 wide.
    p.setPen(Style::textOnNavy);
    p.setFont(Style::font(22, true));
    Canvas::text(p, QRectF(left, 30, width, 32), Qt::AlignLeft | Qt::AlignVCenter,
                 words("Die Firmware wurde übertragen.", "The firmware has been uploaded."));
    p.setPen(Style::textOnNavySoft);
    p.setFont(Style::font(16));
    Canvas::text(p, QRectF(left, 72, width, 48), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                 words("Das Gerät installiert sie jetzt und startet anschließend neu.",
                       "The router is installing it now and restarts afterwards."));
    p.setPen(Style::accent);
    p.setFont(Style::font(13, true));
    // The status line spans y 152 to 172, clear of the keep-out rectangle that begins at y 180.
    const QRectF status(left, 152, 300, 20);
    // Q_ASSERT is active only in debug builds. Moving this line into the keep-out band stops a
    // debug run of the generator but passes unnoticed in a release build.
    Q_ASSERT(!status.intersects(progressKeepOut));
    Canvas::text(p, status, Qt::AlignLeft | Qt::AlignVCenter, words("Installation und Neustart …", "Installing and restarting …"));

    // Warning strip along the bottom.
    const QRectF strip(1, 226, 748, 63);
    // Deeper navy and a 1-pixel line along its top set the strip apart. The strip stops one pixel
    // short of the left, right and bottom edges, so the ground's hairline stays visible around it.
    p.fillRect(strip, Style::navyDeep);
    p.fillRect(QRectF(strip.left(), strip.top(), strip.width(), 1), Style::navyLine);
    Glyphs::drawWarningSign(p, QRectF(40, 240, 38, 34));
    p.setPen(Style::warning);
    p.setFont(Style::font(15, true));
    Canvas::text(p, QRectF(96, 236, 624, 22), Qt::AlignLeft | Qt::AlignVCenter,
                 words("Bitte nicht ausschalten!", "Do not switch off!"));
    p.setPen(Style::textOnNavy);
    p.setFont(Style::font(14));
    Canvas::text(p, QRectF(96, 258, 624, 22), Qt::AlignLeft | Qt::AlignVCenter,
                 words("Trennen Sie das Gerät währenddessen nicht von der Stromversorgung.",
                       "Keep the router connected to its power supply meanwhile."));
}

} // namespace Pictures
