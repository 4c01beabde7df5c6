#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

// Draws pictures from vector code at any density and keeps watch over the text:
// a caption that does not fit its box is recorded, and the generator fails
// instead of writing a picture with clipped text.
class Canvas
{
public:
    using Drawing = std::function<void(QPainter&)>;

    // Draws at `scale` times `size`; the painter is scaled so that `draw`
    // always works in the coordinates of the plain picture.
    static QImage render(const QSize& size, qreal scale, bool opaque, const Drawing& draw);

    // Draws `text` into `box` with the painter's font, wrapping at word
    // boundaries when `flags` contains Qt::TextWordWrap.
    static void text(QPainter& painter, const QRectF& box, int flags, const QString& text);

    static QStringList overflows();

private:
    static QStringList overflows_;
};
