#include "AnimatedIconWidget.h"

#include "QtCompat.h"
#include "WidgetsLog.h"

#include <QFile>
#include <QPainter>
#include <QTimerEvent>

AnimatedIconWidget::AnimatedIconWidget(const QString& baseName, int frameInterval, QWidget* parent,
                                       const QString& suffix)
    : QWidget(parent)
    , frameInterval(frameInterval)
{
    // The number of frames is the number of files present, so a sequence is lengthened
    // by adding a picture; the first gap ends it. Only the plain names are named here:
    // QIcon picks up the "@2x" files by itself when the application's pixel ratio is 2.
    for (int n = 0;; ++n) {
        const QString fileName = QStringLiteral("%1-%2.%3")
                                     .arg(baseName, QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')), suffix);
        if (!QFile::exists(fileName))
            break;
        QIcon icon;
        icon.addFile(fileName, QSize(), QIcon::Normal, QIcon::Off);
        if (!icon.isNull())
            frames.append(icon);
    }
    if (frames.isEmpty())
        qCDebug(lcWidgets) << "no frames found for" << baseName << "with suffix" << suffix;
}

AnimatedIconWidget::~AnimatedIconWidget() = default;

int AnimatedIconWidget::frameCount() const
{
    return frames.size();
}

int AnimatedIconWidget::currentFrameIndex() const
{
    return currentFrame;
}

bool AnimatedIconWidget::isAnimating() const
{
    return timerId != -1;
}

void AnimatedIconWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId) {
        QWidget::timerEvent(event);
        return;
    }
    currentFrame = (currentFrame + 1) % frames.size();
    // Painted now rather than queued: while the window is busy (a long request, the
    // firmware upload) queued updates would pile up and the animation would stall.
    repaint();
}

void AnimatedIconWidget::paintEvent(QPaintEvent* /*event*/)
{
    if (frames.isEmpty())
        return;
    // The hosting window's pixel ratio picks the plain or the @2x picture. Icons are
    // never scaled up, so a picture smaller than the widget leaves the rest unpainted.
    const QPixmap pixmap = QtCompat::pixmap(frames.at(currentFrame), *this, size());
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap);
}

void AnimatedIconWidget::showEvent(QShowEvent* event)
{
    if (timerId == -1 && frames.size() >= 2) {
        currentFrame = 0;
        timerId = startTimer(frameInterval, Qt::CoarseTimer);
    }
    QWidget::showEvent(event);
}

void AnimatedIconWidget::hideEvent(QHideEvent* event)
{
    if (timerId != -1) {
        killTimer(timerId);
        timerId = -1;
    }
    QWidget::hideEvent(event);
}
