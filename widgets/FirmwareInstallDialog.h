#pragma once

#include <QBasicTimer>
#include <QDialog>
#include <QIcon>

// Shown while the device installs a new firmware and restarts, which takes a fixed
// time: the installation picture with a progress bar that fills in whole seconds. It
// closes itself (done(0)) after totalSeconds and cannot be dismissed before. The same
// dialog can be shown again later and then counts from 0 again.
class FirmwareInstallDialog : public QDialog
{
    Q_OBJECT

public:
    // totalSeconds is at least 1; smaller values count as 1.
    explicit FirmwareInstallDialog(int totalSeconds, QWidget* parent = nullptr);
    ~FirmwareInstallDialog() override;

    int secondsElapsed() const;
    int secondsTotal() const;
    // True from showing until the time is up or the owner hides the dialog.
    bool isCounting() const;

    void reject() override;

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QIcon image;
    int totalSeconds;
    int elapsedSeconds = 0;
    QBasicTimer tick;
};
