#pragma once

#include <QPainterPath>
#include <QRectF>

class QPainter;

// The cabled set-up that the page pictures show: a notebook on the left, the
// router on the right, and the network cable from the notebook to port 2.
namespace Scene {

struct DeviceMarks
{
    bool port2 = false;        // ring round port 2
    bool button = false;       // ring round the configuration button
};

void drawNotebook(QPainter& painter, const QRectF& screen);
// `body` is the router's housing; ports, button and LEDs sit on its front.
void drawDevice(QPainter& painter, const QRectF& body, const DeviceMarks& marks);

// Where the plugged cable leaves port 2 of a router drawn in `body`.
QRectF port2(const QRectF& body);
QRectF configurationButton(const QRectF& body);

// The cable from the notebook's side socket to port 2, as a centre line.
QPainterPath cablePath(const QRectF& screen, const QRectF& body);
void drawCable(QPainter& painter, const QRectF& screen, const QRectF& body);

// Bright pulses along the cable, `phase` in [0, 1) shifting them towards the router.
void drawCablePulses(QPainter& painter, const QPainterPath& cable, qreal phase, int count);

// A numbered accent disc, as used for the steps.
void drawStepNumber(QPainter& painter, const QPointF& centre, qreal radius, int number);

} // namespace Scene
