/*
 * Each function picks its Qt 5 or Qt 6 call at compile time through QT_VERSION_MAJOR, so callers
 * need no version tests.
 */
#include "QtCompat.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QWidget>
#include <QWindow>

void QtCompat::prepareHighDpi()
{
#if QT_VERSION_MAJOR < 6
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
}

QString QtCompat::translationsDirectory()
{
#if QT_VERSION_MAJOR < 6
    // location() is the Qt 5 name of what Qt 6 calls path().
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
}

QPixmap QtCompat::pixmap(const QIcon& icon, const QWidget& widget, const QSize& size)
{
#if QT_VERSION_MAJOR < 6
    // Without a native window yet, Qt 5 takes the application's pixel ratio.
    return icon.pixmap(widget.window()->windowHandle(), size, QIcon::Normal, QIcon::Off);
#else
    // Qt 6 takes the widget's ratio directly: 2.0 on a high-density screen gives a pixmap twice
    // the size in pixels.
    return icon.pixmap(size, widget.devicePixelRatioF(), QIcon::Normal, QIcon::Off);
#endif
}
