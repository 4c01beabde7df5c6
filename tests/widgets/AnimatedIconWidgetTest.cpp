/*
 * Checks how AnimatedIconWidget loads numbered frame files, plays them on a timer only while
 * shown, and paints the current frame. initTestCase writes small single-colour frames into one
 * temporary directory that every test case reads by base name. TickRecorder sits between the
 * widget and its timer events, so a test can see which frame each tick painted before it returned.
 * The program's own sequences are loaded from the resources that initKespResources registers.
 */
#include "resources/KespResources.h"
#include "widgets/AnimatedIconWidget.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Frame n is filled with entry n, so a pixel's colour in a grab tells which frame was painted;
// frame 2, for example, is blue.
const QList<QColor> frameColors = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
// Smaller than the 60 x 60 widget in paintsCurrentFrameOrNothing, which leaves room to see that a
// frame is not stretched.
const QSize frameSize(40, 30);

// A failing QVERIFY here returns only from this helper, but it still marks the running test as
// failed.
void writeFrame(const QString& fileName, const QColor& color, const char* format = "PNG")
{
    QImage image(frameSize, QImage::Format_ARGB32);
    image.fill(color);
    QVERIFY(image.save(fileName, format));
}

// Follows the widget's timer ticks and records which frame each tick painted before
// it returned; -1 when a tick painted nothing (a queued update instead of a repaint).
class TickRecorder : public QObject
{
public:
    explicit TickRecorder(AnimatedIconWidget* widget) : widget(widget) { widget->installEventFilter(this); }

    QList<int> paintedFrames;

protected:
    // A timer event that arrives outside a tick is delivered here by hand between the inTick
    // markers. Any Paint event that reaches the widget during that call is then a synchronous
    // repaint, and the frame index it shows is recorded. A repaint queued with update() arrives
    // after the tick, so that tick records -1.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != widget)
            return false;
        if (event->type() == QEvent::Paint && inTick)
            paintedInTick = widget->currentFrameIndex();
        // Other events, and a timer event arriving while one is already being handled, go through
        // normal delivery.
        if (event->type() != QEvent::Timer || inTick)
            return false;
        inTick = true;
        paintedInTick = -1;
        // QWidget::event is protected, so the call goes through the public QObject::event. Virtual
        // dispatch still reaches the widget's own override, and calling it directly skips the
        // event filters, so this filter does not recurse.
        static_cast<QObject*>(widget)->event(event);
        inTick = false;
        paintedFrames.append(paintedInTick);
        // Returning true stops normal delivery, so the widget handles each timer event only once.
        return true;
    }

private:
    AnimatedIconWidget* widget;
    bool inTick = false;
    int paintedInTick = -1;
};

} // namespace

class AnimatedIconWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsNumberedFramesUpToFirstGap_data();
    void loadsNumberedFramesUpToFirstGap();
    void playsProgramsSequences_data();
    void playsProgramsSequences();
    void cyclesFramesWithSynchronousRepaint();
    void runsTimerOnlyWhileShownAndRestartsAtFirstFrame();
    void singleFrameRunsNoTimer();
    void paintsCurrentFrameOrNothing();

private:
    QString path(const QString& name) const { return dir.filePath(name); }

    // Created with the test object and removed when it is destroyed, so the frames from
    // initTestCase stay available to every test case.
    QTemporaryDir dir;
};

void AnimatedIconWidgetTest::initTestCase()
{
    initKespResources();
    QVERIFY(dir.isValid());
    // The number is padded to three digits with zeros: n = 2 gives "Four-002.png".
    for (int n = 0; n < 4; ++n)
        writeFrame(path(QStringLiteral("Four-%1.png").arg(n, 3, 10, QLatin1Char('0'))), frameColors.at(n));
    writeFrame(path("Gap-000.png"), Qt::red);
    writeFrame(path("Gap-001.png"), Qt::green);
    // Gap-002 is not written, so loading is expected to stop after frames 000 and 001.
    writeFrame(path("Gap-003.png"), Qt::blue);
    // The sequence starts at 001, so there is no frame 000 and no frame is expected.
    writeFrame(path("Late-001.png"), Qt::red);
    writeFrame(path("Still-000.png"), Qt::red);
    writeFrame(path("Bitmap-000.bmp"), Qt::red, "BMP");
    writeFrame(path("Bitmap-001.bmp"), Qt::green, "BMP");
    // Only the plain names are counted, never the high-density variants.
    writeFrame(path("Hidpi-000.png"), Qt::red);
    // Hidpi-001 exists only as an @2x file, so only the plain frame 000 counts.
    writeFrame(path("Hidpi-000@2x.png"), Qt::red);
    writeFrame(path("Hidpi-001@2x.png"), Qt::red);
}

void AnimatedIconWidgetTest::loadsNumberedFramesUpToFirstGap_data()
{
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("frames");

    QTest::newRow("four frames") << "Four" << "png" << 4;
    QTest::newRow("gap ends sequence") << "Gap" << "png" << 2;
    QTest::newRow("no frame 000") << "Late" << "png" << 0;
    QTest::newRow("single frame") << "Still" << "png" << 1;
    QTest::newRow("other suffix") << "Bitmap" << "bmp" << 2;
    QTest::newRow("suffix must match") << "Bitmap" << "png" << 0;
    QTest::newRow("@2x files not counted") << "Hidpi" << "png" << 1;
    QTest::newRow("missing") << "Nothing" << "png" << 0;
}

void AnimatedIconWidgetTest::loadsNumberedFramesUpToFirstGap()
{
    QFETCH(QString, baseName);
    QFETCH(QString, suffix);
    QFETCH(int, frames);

    // Interval 100, no parent and the row's suffix. The widget is never shown, so it must be at
    // frame 0 with no timer.
    const AnimatedIconWidget widget(path(baseName), 100, nullptr, suffix);
    QCOMPARE(widget.frameCount(), frames);
    QCOMPARE(widget.currentFrameIndex(), 0);
    QVERIFY(!widget.isAnimating());
}

void AnimatedIconWidgetTest::playsProgramsSequences_data()
{
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QList<int>>("cycle");

    // Each cycle lists the frame painted by successive ticks. It starts at 1 because frame 0 is
    // already showing before the first tick, and it is empty where there is only one frame.
    QTest::newRow("instructions") << ":Images/Instructions" << 1000 << 1 << QList<int>{};
    QTest::newRow("connecting") << ":Images/Connecting" << 100 << 3 << QList<int>{1, 2, 0, 1, 2, 0};
    QTest::newRow("applying") << ":Images/Applying" << 100 << 3 << QList<int>{1, 2, 0, 1, 2, 0};
    QTest::newRow("upload") << ":Images/Update-Upload" << 150 << 6 << QList<int>{1, 2, 3, 4, 5, 0, 1};
}

void AnimatedIconWidgetTest::playsProgramsSequences()
{
    QFETCH(QString, baseName);
    QFETCH(int, interval);
    QFETCH(int, frames);
    QFETCH(QList<int>, cycle);

    AnimatedIconWidget widget(baseName, interval, nullptr, "png");
    QCOMPARE(widget.frameCount(), frames);
    TickRecorder recorder(&widget);
    widget.resize(100, 100);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // With a single frame no tick ever comes, so there is nothing more to record.
    if (frames == 1) {
        QVERIFY(!widget.isAnimating());
        return;
    }
    QVERIFY(widget.isAnimating());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.paintedFrames.size() >= cycle.size(), 20000);
    // A -1 anywhere in the first ticks would mean that tick changed frame without repainting
    // synchronously.
    QCOMPARE(recorder.paintedFrames.mid(0, cycle.size()), cycle);
}

void AnimatedIconWidgetTest::cyclesFramesWithSynchronousRepaint()
{
    AnimatedIconWidget widget(path("Four"), 20);
    widget.resize(frameSize);
    TickRecorder recorder(&widget);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    QTRY_VERIFY_WITH_TIMEOUT(recorder.paintedFrames.size() >= 9, 10000);
    // Four frames wrap from 3 back to 0.
    QCOMPARE(recorder.paintedFrames.mid(0, 9), (QList<int>{1, 2, 3, 0, 1, 2, 3, 0, 1}));
}

void AnimatedIconWidgetTest::runsTimerOnlyWhileShownAndRestartsAtFirstFrame()
{
    QWidget page;
    auto* widget = new AnimatedIconWidget(path("Four"), 20, &page);
    widget->resize(frameSize);
    QVERIFY(!widget->isAnimating());

    page.show();
    // Showing the parent starts the timer at once, before the event loop runs.
    QVERIFY(widget->isAnimating());
    QTRY_VERIFY_WITH_TIMEOUT(widget->currentFrameIndex() != 0, 10000);

    page.hide();
    QVERIFY(!widget->isAnimating());
    // Hiding keeps the frame reached so far; the reset to frame 0 happens on the next show.
    QVERIFY(widget->currentFrameIndex() != 0);

    page.show();
    QVERIFY(widget->isAnimating());
    // No tick has run yet after showing again, so the index must already be back at 0.
    QCOMPARE(widget->currentFrameIndex(), 0);

    // Hiding the widget itself, as a stacked widget does with its pages, stops it too.
    widget->hide();
    QVERIFY(!widget->isAnimating());
}

void AnimatedIconWidgetTest::singleFrameRunsNoTimer()
{
    // Still has one frame and Nothing has none; neither may start a timer.
    for (const QString& name : {QStringLiteral("Still"), QStringLiteral("Nothing")}) {
        AnimatedIconWidget widget(path(name), 20);
        widget.show();
        QVERIFY(!widget.isAnimating());
        QCOMPARE(widget.currentFrameIndex(), 0);
    }
}

void AnimatedIconWidgetTest::paintsCurrentFrameOrNothing()
{
    QWidget page;
    // The magenta background fills the page, so any pixel a widget leaves unpainted reads as
    // magenta.
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::magenta);
    page.setPalette(palette);
    page.resize(100, 100);

    auto* animated = new AnimatedIconWidget(path("Four"), 20, &page);
    animated->setGeometry(0, 0, 60, 60);
    // This widget has no frames and sits in the page's bottom-right corner, where (80, 80) is
    // sampled.
    auto* empty = new AnimatedIconWidget(path("Nothing"), 20, &page);
    empty->setGeometry(60, 60, 40, 40);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QTRY_VERIFY_WITH_TIMEOUT(animated->currentFrameIndex() == 2, 10000);
    const QImage shot = page.grab().toImage();
    // Pixel (5, 5) lies inside the 40 x 30 frame 2, which is blue.
    QCOMPARE(shot.pixelColor(5, 5), QColor(frameColors.at(2)));
    // The picture is drawn at its own size, not stretched to the widget.
    QCOMPARE(shot.pixelColor(frameSize.width() + 5, 5), QColor(Qt::magenta));
    // Without frames the page shows through.
    QCOMPARE(shot.pixelColor(80, 80), QColor(Qt::magenta));
}

QTEST_MAIN(AnimatedIconWidgetTest)
#include "AnimatedIconWidgetTest.moc"
