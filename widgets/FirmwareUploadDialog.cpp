#include "FirmwareUploadDialog.h"

#include "AnimatedIconWidget.h"
#include "DialogPlacement.h"
#include "KespColors.h"
#include "WindowLanguage.h"

#include <QLabel>
#include <QShowEvent>

#include <algorithm>

namespace {
constexpr int uploadDialogWidth = 400;
constexpr int uploadDialogHeight = 150;
constexpr int frameInterval = 150;
// A small line in the pictures' plain band between the moving dots and the request
// not to unplug the device.
const QRect progressArea(120, 110, 160, 13);
} // namespace

FirmwareUploadDialog::FirmwareUploadDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowFlags())
{
    setObjectName(QStringLiteral("firmwareUploadDialog"));
    setFixedSize(uploadDialogWidth, uploadDialogHeight);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    if (parent)
        move(hangingDialogPosition(*parent, uploadDialogWidth));

    // The whole message is in the pictures, so the animation is all there is.
    auto* animation =
        new AnimatedIconWidget(WindowLanguage::pictures() + QLatin1String("Update-Upload"), frameInterval, this,
                               QStringLiteral("png"));
    animation->setObjectName(QStringLiteral("uploadAnimation"));
    animation->setGeometry(0, 0, uploadDialogWidth, uploadDialogHeight);

    // Hidden until the first figure arrives, so the dialog opens as the pictures alone.
    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("uploadProgress"));
    progress_->setAlignment(Qt::AlignCenter);
    progress_->setGeometry(progressArea);
    QFont small = progress_->font();
    small.setPixelSize(10);
    progress_->setFont(small);
    QPalette palette = progress_->palette();
    palette.setColor(QPalette::WindowText, KespColors::pictureText);
    progress_->setPalette(palette);
    progress_->hide();
}

void FirmwareUploadDialog::setProgress(qint64 sent, qint64 total)
{
    if (total <= 0)
        return;
    const qint64 percent = std::clamp<qint64>(sent * 100 / total, 0, 100);
    progress_->setText(tr("%1 %").arg(percent));
    progress_->show();
}

FirmwareUploadDialog::~FirmwareUploadDialog() = default;

void FirmwareUploadDialog::showEvent(QShowEvent* event)
{
    // Placed where the window is now: it may have moved since the dialog was made.
    if (parentWidget() && !event->spontaneous())
        move(hangingDialogPosition(*parentWidget(), uploadDialogWidth));
    QDialog::showEvent(event);
}

void FirmwareUploadDialog::reject()
{
}
