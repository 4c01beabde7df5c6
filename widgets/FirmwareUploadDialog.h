#pragma once

#include <QDialog>

class QLabel;

// The frameless box that plays the upload animation while a firmware image goes to
// the device. The user cannot dismiss it: only its owner ends it, with done(0).
class FirmwareUploadDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FirmwareUploadDialog(QWidget* parent = nullptr);
    ~FirmwareUploadDialog() override;

    // Ignores Escape and every other rejection: breaking off would not stop the upload.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    // Shows how much of the image has left, as a percentage under the animation.
    void setProgress(qint64 sent, qint64 total);

private:
    QLabel* progress_ = nullptr;
};
