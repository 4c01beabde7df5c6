#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

// Small symbols shared by the pictures. Page icon glyphs are drawn in a 32 x 32
// box at the painter's origin; the others into the rectangle or around the
// point they are given.
namespace Glyphs {

// The seven page icon glyphs by base name (Mobile, Port1, LAN, WiFi, ZEPA,
// Security, Firmware). Returns false for an unknown name.
bool drawPageIcon(QPainter& painter, const QString& name, const QColor& colour);

// The product mark: a router with its radio waves.
void drawMark(QPainter& painter, const QRectF& box, const QColor& body, const QColor& waves);

// The program icon: the mark on a navy tile, drawn to fill `box`.
void drawProgramIcon(QPainter& painter, const QRectF& box);

void drawGear(QPainter& painter, const QPointF& centre, qreal radius, int teeth, qreal turn,
              const QColor& colour);
void drawLock(QPainter& painter, const QRectF& box, const QColor& colour);
void drawSync(QPainter& painter, const QPointF& centre, qreal radius, const QColor& colour);
void drawWarningSign(QPainter& painter, const QRectF& box);

} // namespace Glyphs
