#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

// Plays the numbered pictures baseName-000.suffix, baseName-001.suffix, ... in a loop
// while the widget is visible, or shows the only one still. Every time the widget is
// shown the loop starts again from 000; a hidden widget runs no timer. The frames are
// read once, at construction, up to the first missing number. The widget sets no size
// of its own; its parent lays it out, and the pictures are drawn at their own size.
class AnimatedIconWidget : public QWidget
{
    Q_OBJECT

public:
    // frameInterval is in milliseconds; suffix is the file extension without the point.
    AnimatedIconWidget(const QString& baseName, int frameInterval, QWidget* parent = nullptr,
                       const QString& suffix = QStringLiteral("png"));
    ~AnimatedIconWidget() override;

    int frameCount() const;
    int currentFrameIndex() const;
    // True while the frame timer runs: only while shown, and only with 2 frames or more.
    bool isAnimating() const;

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QList<QIcon> frames;
    int currentFrame = 0;
    int frameInterval;
    int timerId = -1;
};
