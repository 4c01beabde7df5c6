#pragma once

#include <QPoint>

class QWidget;

// Where the firmware dialogs hang: horizontally centred over the parent and 2 pixels
// below the top of its client area, in screen coordinates.
QPoint hangingDialogPosition(const QWidget& parent, int dialogWidth);
