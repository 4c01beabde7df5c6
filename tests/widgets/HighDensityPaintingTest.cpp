// The widgets on a screen of device pixel ratio 2, as on a high-density display with
// the program's start-up settings: the @2x pictures must be painted, at full detail.

#include "resources/KespResources.h"
#include "widgets/AnimatedIconWidget.h"
#include "widgets/FirmwareInstallDialog.h"
#include "widgets/FirmwareUploadDialog.h"
#include "widgets/KespColors.h"
#include "widgets/QtCompat.h"
#include "widgets/SignalChartWidget.h"

#include "SignalChartPixels.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QImage opaque(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class HighDensityPaintingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void animatedWidgetPaintsDoubleSizeFrames();
    void uploadDialogShowsDoubleSizePicture();
    void installDialogShowsDoubleSizePictureAndBar();
    void signalChartPaintsAtFullDensity();
};

void HighDensityPaintingTest::initTestCase()
{
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    initKespResources();
}

void HighDensityPaintingTest::animatedWidgetPaintsDoubleSizeFrames()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage plain(40, 30, QImage::Format_RGB32);
    plain.fill(Qt::red);
    QVERIFY(plain.save(dir.filePath("Dense-000.png")));
    QImage dense(80, 60, QImage::Format_RGB32);
    dense.fill(Qt::blue);
    QVERIFY(plain.save(dir.filePath("Dense-001.png")));
    QVERIFY(dense.save(dir.filePath("Dense-000@2x.png")));

    QWidget page;
    page.resize(100, 100);
    auto* widget = new AnimatedIconWidget(dir.filePath("Dense"), 1000, &page);
    widget->setGeometry(0, 0, 40, 30);
    QCOMPARE(widget->frameCount(), 2);
    page.show();

    const QImage shot = page.grab().toImage();
    QCOMPARE(shot.size(), QSize(200, 200));
    // The whole 40 x 30 logical area, 80 x 60 device pixels, comes from the @2x file.
    QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::blue));
    QCOMPARE(shot.pixelColor(78, 58), QColor(Qt::blue));
}

void HighDensityPaintingTest::uploadDialogShowsDoubleSizePicture()
{
    FirmwareUploadDialog dialog;
    dialog.show();
    // Before the first tick the dialog shows frame 000, here at 800 x 300 pixels.
    const QImage shot = opaque(dialog.grab().toImage());
    QCOMPARE(shot.size(), QSize(800, 300));
    QCOMPARE(shot, opaque(QImage(":Images/Update-Upload-000@2x.png")));
    dialog.done(0);
}

void HighDensityPaintingTest::installDialogShowsDoubleSizePictureAndBar()
{
    FirmwareInstallDialog dialog(4);
    dialog.show();
    QTRY_COMPARE_WITH_TIMEOUT(dialog.secondsElapsed(), 2, 10000);
    const QImage shot = dialog.grab().toImage();
    QCOMPARE(shot.size(), QSize(1500, 580));

    const QImage picture(":Images/Update-Reboot@2x.png");
    for (const QPoint& point : {QPoint(10, 10), QPoint(750, 200), QPoint(1490, 570), QPoint(749, 372)})
        QCOMPARE(shot.pixelColor(point), picture.pixelColor(point));
    // Half of the bar (450 .. 1050 device pixels wide) is filled.
    QCOMPARE(shot.pixelColor(460, 388), KespColors::accent);
    QCOMPARE(shot.pixelColor(745, 388), KespColors::accent);
    QCOMPARE(shot.pixelColor(755, 388), KespColors::progressTrack);
    QCOMPARE(shot.pixelColor(1040, 388), KespColors::progressTrack);
    dialog.done(0);
}

void HighDensityPaintingTest::signalChartPaintsAtFullDensity()
{
    SignalChartWidget chart;
    chart.show();
    for (int i = 0; i < 40; ++i)
        chart.addReading(i == 20 ? std::nullopt : std::optional<int>(-95 + i), 2000 * i);
    const QImage shot = chart.grab().toImage();
    QCOMPARE(shot.size(), 2 * chart.size());

    const QVector<QPolygonF> traces = chart.traces();
    QCOMPARE(traces.size(), 2);
    for (const QPolygonF& run : traces)
        for (const QPointF& point : run)
            QVERIFY(SignalChartPixels::traceNear(shot, point, 2));
    // The line keeps its width of two logical pixels: four device pixels across, not
    // the two of a pen that ignores the density.
    const QPointF middle = traces.first()[5];
    int thickness = 0;
    for (int y = int(middle.y() * 2) - 8; y <= int(middle.y() * 2) + 8; ++y)
        thickness += SignalChartPixels::isTrace(shot.pixelColor(int(middle.x() * 2), y)) ? 1 : 0;
    QVERIFY2(thickness >= 4 && thickness <= 7, qPrintable(QString::number(thickness)));
    const qreal gap = (traces[0].last().x() + traces[1].first().x()) / 2;
    QVERIFY(SignalChartPixels::columnFreeOfTrace(shot, gap, chart.plotArea().top(), chart.plotArea().bottom(), 2));
}

int main(int argc, char* argv[])
{
    // Set before the application exists, as the program sets its high-DPI attributes.
    qputenv("QT_SCALE_FACTOR", "2");
    QtCompat::prepareHighDpi();
    QApplication app(argc, argv);
    HighDensityPaintingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HighDensityPaintingTest.moc"
