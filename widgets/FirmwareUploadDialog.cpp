#include "FirmwareUploadDialog.h"

#include "AnimatedIconWidget.h"
#include "DialogPlacement.h"

namespace {
constexpr int dialogWidth = 400;
constexpr int dialogHeight = 150;
constexpr int frameInterval = 150;
} // namespace

FirmwareUploadDialog::FirmwareUploadDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowFlags())
{
    setObjectName(QStringLiteral("firmwareUploadDialog"));
    setFixedSize(dialogWidth, dialogHeight);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    if (parent)
        move(hangingDialogPosition(*parent, dialogWidth));

    // The whole message is in the pictures, so the animation is all there is.
    auto* animation = new AnimatedIconWidget(QStringLiteral(":Images/Update-Upload"), frameInterval, this,
                                             QStringLiteral("png"));
    animation->setObjectName(QStringLiteral("uploadAnimation"));
    animation->setGeometry(0, 0, dialogWidth, dialogHeight);
}

FirmwareUploadDialog::~FirmwareUploadDialog() = default;

void FirmwareUploadDialog::reject()
{
}
