#include "DialogPlacement.h"

#include <QWidget>

QPoint hangingDialogPosition(const QWidget& parent, int dialogWidth)
{
    // A window's geometry is already its client area on the screen; a child widget's
    // is relative to its own parent, so it is mapped to the screen first.
    const QPoint topLeft = parent.isWindow() ? parent.geometry().topLeft() : parent.mapToGlobal(QPoint(0, 0));
    return QPoint(topLeft.x() + (parent.width() - dialogWidth) / 2, topLeft.y() + 2);
}
