#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

// What differs between the Qt versions the program builds with (Qt 6, and Qt 5.15
// with -DKESP_QT_MAJOR=5). The only place that tests the Qt version; everything else
// calls these.
class QtCompat
{
public:
    // Called before the application object exists. Qt 5 scales for high-density
    // screens and picks @2x pictures only when asked to; Qt 6 always does.
    static void prepareHighDpi();

    // Where this system keeps the translations of the Qt version in use.
    static QString translationsDirectory();

    // The icon's picture for the given size in device-independent pixels, at the
    // pixel ratio of the screen the widget's window is on: the @2x variant on a
    // high-density screen.
    static QPixmap pixmap(const QIcon& icon, const QWidget& widget, const QSize& size);
};
