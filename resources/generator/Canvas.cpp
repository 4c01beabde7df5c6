#include "Canvas.h"

#include <QFontMetricsF>
#include <QPainter>

QStringList Canvas::overflows_;

QImage Canvas::render(const QSize& size, qreal scale, bool opaque, const Drawing& draw)
{
    QImage image(QSize(qRound(size.width() * scale), qRound(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                               | QPainter::SmoothPixmapTransform);
        painter.scale(scale, scale);
        draw(painter);
    }
    // Opaque pictures are stored without an alpha channel, so nothing of the
    // window behind a dialog can ever shine through.
    return image.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
}

void Canvas::text(QPainter& painter, const QRectF& box, int flags, const QString& text)
{
    const QRectF needed = QFontMetricsF(painter.font()).boundingRect(box, flags, text);
    // Half a pixel of slack: metrics round differently from the rasteriser.
    if (!box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(needed))
        overflows_ << QStringLiteral("\"%1\" needs %2 x %3 but has %4 x %5")
                          .arg(text)
                          .arg(needed.width())
                          .arg(needed.height())
                          .arg(box.width())
                          .arg(box.height());
    painter.drawText(box, flags, text);
}

QStringList Canvas::overflows()
{
    return overflows_;
}
