/*
 * Draws the page pictures on a fixed layout. Each page has a title in the dark band, a white card
 * with a soft shadow, and Scene's notebook, router and cable at the same spot, then a rule and
 * text measured from textTop. The instructions page adds marks and two numbered steps. The
 * connecting and applying pages share drawBusyPage, which takes the frame index to move the cable
 * pulses and the row of dots; they differ only in their words and in whether a lock or sync badge
 * sits on the cable.
 */
#include "Pictures.h"

#include "Canvas.h"
#include "Glyphs.h"
#include "Scene.h"
#include "Style.h"

#include <QPainter>

namespace Pictures {

namespace {

// Everything is placed so that the same scene stands at the same spot on all
// three pages: switching from instructions to connecting only changes the
// cable and the text.
const QRectF card(56, 120, 688, 456);
const QRectF screen(150, 190, 180, 112);
const QRectF deviceBody(452, 206, 250, 120);
// The top of the text area under the scene; the rule, steps, caption, detail and dots are all
// placed relative to it.
const qreal textTop = 404;

void drawBandTitle(QPainter& p)
{
    p.setPen(Style::textOnNavy);
    p.setFont(Style::font(20, true));
    // The title box starts at x 184 and spans the band's full height, bandHeight, so vertical
    // centring puts the text midway in the band.
    Canvas::text(p, QRectF(184, 0, 592, bandHeight), Qt::AlignLeft | Qt::AlignVCenter,
                 words("KESP Rovured M Konfigurationstool", "KESP Rovured M Configurator"));
}

// The page pictures are transparent around the card, so the background's
// landscape frames it.
void drawCard(QPainter& p, const QString& title)
{
    p.save();
    p.setPen(Qt::NoPen);
    // Six translucent layers, each wider by half a pixel per side and reaching further down, stack
    // into a soft shadow that falls mostly below the card. Where all six overlap they cover about
    // a fifth.
    for (int i = 1; i <= 6; ++i) {
        p.setBrush(QColor(15, 29, 46, 9));
        p.drawRoundedRect(card.adjusted(-i * 0.5, -i * 0.2 + 2, i * 0.5, i * 0.8 + 1), 18 + i * 0.5, 18 + i * 0.5);
    }
    p.setBrush(Style::paper);
    p.drawRoundedRect(card, 18, 18);
    p.setPen(Style::ink);
    p.setFont(Style::font(24, true));
    Canvas::text(p, QRectF(card.left() + 24, card.top() + 12, card.width() - 48, 36), Qt::AlignCenter, title);
    p.restore();
}

void drawScene(QPainter& p, const Scene::DeviceMarks& marks)
{
    Scene::drawNotebook(p, screen);
    Scene::drawDevice(p, deviceBody, marks);
    Scene::drawCable(p, screen, deviceBody);
}

void drawRule(QPainter& p)
{
    p.save();
    p.setPen(QPen(Style::rule, 1));
    // The rule sits 14.5 above textTop; the half pixel centres the 1-pixel line on a pixel row at
    // 1x.
    p.drawLine(QPointF(card.left() + 32, textTop - 14.5), QPointF(card.right() - 32, textTop - 14.5));
    p.restore();
}

void drawStep(QPainter& p, qreal top, int number, const QString& heading, const QString& body)
{
    // Step text begins 92 right of the card's left edge, past the number circle centred at 56 with
    // radius 17, and stops 36 short of the right edge. Here that is x 148 with a width of 560.
    const qreal left = card.left() + 92;
    const qreal width = card.right() - 36 - left;
    Scene::drawStepNumber(p, QPointF(card.left() + 56, top + 18), 17, number);
    p.setPen(Style::ink);
    p.setFont(Style::font(18, true));
    Canvas::text(p, QRectF(left, top + 4, width, 26), Qt::AlignLeft | Qt::AlignVCenter, heading);
    p.setPen(Style::inkSoft);
    p.setFont(Style::font(15));
    Canvas::text(p, QRectF(left, top + 32, width, 42), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, body);
}

// A busy page: title, scene with pulses on the cable and a badge on it, then
// the caption, a line of explanation and three dots that step with the frames.
void drawBusyPage(QPainter& p, int frame, int frameCount, const QString& title, const QString& caption,
                  const QString& detail, bool secure)
{
    drawBandTitle(p);
    drawCard(p, title);
    drawScene(p, {});
    const QPainterPath cable = Scene::cablePath(screen, deviceBody);
    // The phase, frame / frameCount, runs from 0 up to just below 1. Over one cycle each pulse
    // therefore moves forward by exactly one spacing, and the last frame leads smoothly into the
    // first.
    Scene::drawCablePulses(p, cable, qreal(frame) / frameCount, 4);

    // The badge sits halfway along the cable. It is drawn after the pulses so it covers any pulse
    // passing there, and its 3-pixel paper outline sets it off from the cable.
    const QPointF badge = cable.pointAtPercent(0.5);
    p.setPen(QPen(Style::paper, 3));
    p.setBrush(Style::accent);
    p.drawEllipse(badge, 19, 19);
    if (secure)
        Glyphs::drawLock(p, QRectF(badge.x() - 8, badge.y() - 10, 16, 19), Style::paper);
    else
        Glyphs::drawSync(p, badge, 9, Style::paper);

    drawRule(p);
    p.setPen(Style::ink);
    p.setFont(Style::font(24, true));
    Canvas::text(p, QRectF(card.left() + 24, textTop + 4, card.width() - 48, 36), Qt::AlignCenter, caption);
    p.setPen(Style::inkSoft);
    p.setFont(Style::font(16));
    Canvas::text(p, QRectF(card.left() + 60, textTop + 48, card.width() - 120, 44),
                 Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, detail);

    p.setPen(Qt::NoPen);
    for (int i = 0; i < frameCount; ++i) {
        p.setBrush(i == frame ? Style::accent : QColor(200, 214, 226));
        // The dots are centred on the card's middle at x 400, 26 apart. With 4 frames they stand
        // at 361, 387, 413 and 439, and the dot for the current frame is accent coloured.
        p.drawEllipse(QPointF(card.center().x() + (i - (frameCount - 1) / 2.0) * 26, textTop + 126), 6, 6);
    }
}

} // namespace

void drawInstructions(QPainter& p)
{
    drawBandTitle(p);
    drawCard(p, words("So verbinden Sie Ihr KESP Rovured M", "Connecting your KESP Rovured M"));
    Scene::DeviceMarks marks;
    // These marks draw rings around port 2 and the configuration button, the two places the steps
    // refer to.
    marks.port2 = true;
    marks.button = true;
    drawScene(p, marks);

    // The step numbers again at the places they refer to.
    Scene::drawStepNumber(p, QPointF(screen.right() + 34, screen.bottom() - 20), 12, 1);
    // Numbers of radius 12 repeat the steps beside the scene: 1 to the right of the notebook at
    // (364, 282), and 2 to the right of the router at x 724, level with the button.
    const QRectF button = Scene::configurationButton(deviceBody);
    Scene::drawStepNumber(p, QPointF(deviceBody.right() + 22, button.center().y()), 12, 2);

    drawRule(p);
    // No-break spaces keep the product name on one line.
    drawStep(p, textTop, 1, words("PC anschließen", "Connect the PC"),
             words("Verbinden Sie den PC mit einem Netzwerkkabel mit Port\u00A02 des KESP\u00A0Rovured\u00A0M.",
                   "Connect the PC to port\u00A02 of the KESP\u00A0Rovured\u00A0M with a network cable."));
    // The second step starts 82 below the first. The first step's body box ends 74 below its top,
    // which leaves 8 between the two steps.
    drawStep(p, textTop + 82, 2, words("Konfigurationstaste drücken", "Press the configuration button"),
             words("Drücken Sie kurz die Konfigurationstaste am Gerät. Der Assistent findet das Gerät dann von selbst.",
                   "Press the configuration button on the router briefly. The assistant then finds the router by "
                   "itself."));
}

void drawConnecting(QPainter& p, int frame, int frameCount)
{
    // Passing true puts the lock on the cable badge.
    drawBusyPage(p, frame, frameCount, words("Gerät gefunden", "Router found"),
                 words("Sichere Verbindung wird hergestellt …", "Setting up a secure connection …"),
                 words("Der Assistent verbindet sich verschlüsselt mit dem KESP\u00A0Rovured\u00A0M.\nBitte warten Sie einen Moment.",
                       "The assistant connects to the KESP\u00A0Rovured\u00A0M over an encrypted link.\nPlease wait a "
                       "moment."),
                 true);
}

void drawApplying(QPainter& p, int frame, int frameCount)
{
    // Passing false puts the sync arrows on the cable badge.
    drawBusyPage(p, frame, frameCount, words("Einstellungen übernehmen", "Applying settings"),
                 words("Die Änderungen werden übernommen …", "Writing the changes …"),
                 words("Das KESP\u00A0Rovured\u00A0M speichert die neuen Einstellungen.\nBitte warten Sie einen Moment.",
                       "The KESP\u00A0Rovured\u00A0M stores the new settings.\nPlease wait a moment."),
                 false);
}

} // namespace Pictures
