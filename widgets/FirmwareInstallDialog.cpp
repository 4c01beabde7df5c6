#include "FirmwareInstallDialog.h"

#include "DialogPlacement.h"
#include "KespColors.h"
#include "QtCompat.h"
#include "WidgetsLog.h"
#include "WindowLanguage.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QTimerEvent>

#include <algorithm>

namespace {
constexpr int installDialogWidth = 750;
constexpr int installDialogHeight = 290;
constexpr int tickInterval = 1000;
// The picture leaves this band plain for the bar.
const QRect barRect(225, 190, 300, 8);
constexpr qreal barRadius = 4;
} // namespace

FirmwareInstallDialog::FirmwareInstallDialog(int totalSeconds, QWidget* parent)
    : QDialog(parent, Qt::WindowFlags())
    , totalSeconds(std::max(1, totalSeconds))
{
    setObjectName(QStringLiteral("firmwareInstallDialog"));
    setFixedSize(installDialogWidth, installDialogHeight);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    if (parent)
        move(hangingDialogPosition(*parent, installDialogWidth));

    const QString imagePath = WindowLanguage::pictures() + QLatin1String("Update-Reboot.png");
    if (!QFile::exists(imagePath))
        qCWarning(lcWidgets) << "installation picture missing:" << imagePath;
    image.addFile(imagePath, QSize(), QIcon::Normal, QIcon::Off);
}

FirmwareInstallDialog::~FirmwareInstallDialog() = default;

int FirmwareInstallDialog::secondsElapsed() const
{
    return elapsedSeconds;
}

int FirmwareInstallDialog::secondsTotal() const
{
    return totalSeconds;
}

bool FirmwareInstallDialog::isCounting() const
{
    return tick.isActive();
}

void FirmwareInstallDialog::reject()
{
    // The device is still installing; the dialog is the only thing keeping the user
    // from cutting its power or starting over too early.
    if (elapsedSeconds >= totalSeconds)
        QDialog::reject();
}

void FirmwareInstallDialog::showEvent(QShowEvent* event)
{
    // A window system's own show (restoring a minimised window) continues the count.
    if (!event->spontaneous()) {
        // Placed where the window is now: it may have moved since the dialog was made.
        if (parentWidget())
            move(hangingDialogPosition(*parentWidget(), installDialogWidth));
        elapsedSeconds = 0;
        tick.start(tickInterval, Qt::CoarseTimer, this);
    }
    QDialog::showEvent(event);
}

void FirmwareInstallDialog::hideEvent(QHideEvent* event)
{
    // Hidden by its owner before the time was up: nothing left to count, and no late
    // done(0) on a dialog that is no longer open.
    if (!event->spontaneous())
        tick.stop();
    QDialog::hideEvent(event);
}

void FirmwareInstallDialog::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != tick.timerId()) {
        QDialog::timerEvent(event);
        return;
    }
    ++elapsedSeconds;
    if (elapsedSeconds < totalSeconds) {
        repaint();
        return;
    }
    tick.stop();
    done(0);
}

void FirmwareInstallDialog::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, QtCompat::pixmap(image, *this, size()));
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath outline;
    outline.addRoundedRect(barRect, barRadius, barRadius, Qt::AbsoluteSize);
    painter.setClipPath(outline, Qt::ReplaceClip);
    painter.setPen(Qt::NoPen);
    painter.fillRect(barRect, KespColors::progressTrack);
    const double fraction = double(elapsedSeconds) / double(totalSeconds);
    painter.fillRect(QRect(barRect.x(), barRect.y(), int(fraction * barRect.width()), barRect.height()),
                     KespColors::accent);

    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::white);
    painter.drawPath(outline);
    painter.end();

    QDialog::paintEvent(event);
}
