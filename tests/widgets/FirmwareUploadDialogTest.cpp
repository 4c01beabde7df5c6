/*
 * Checks FirmwareUploadDialog, a fixed-size frameless dialog that plays the six-frame upload
 * animation over its whole area. It positions itself centred two pixels below the top of its
 * parent, and it can be ended only by done(). setProgress shows a percentage label that must
 * change no pixel of the picture outside its own rectangle.
 */
#include "resources/KespResources.h"
#include "widgets/AnimatedIconWidget.h"
#include "widgets/FirmwareUploadDialog.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

class FirmwareUploadDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hangsCentredBelowTopOfParent_data();
    void hangsCentredBelowTopOfParent();
    void isFramelessWithFixedSize();
    void playsUploadAnimationOverWholeDialog();
    void ignoresEscapeAndRejection();
    void endsOnlyByDone();
    void showsThePercentageInThePicturesPlainBand_data();
    void showsThePercentageInThePicturesPlainBand();
};

void FirmwareUploadDialogTest::initTestCase()
{
    initKespResources();
}

void FirmwareUploadDialogTest::hangsCentredBelowTopOfParent_data()
{
    QTest::addColumn<QRect>("parentGeometry");
    QTest::addColumn<QPoint>("position");

    // (800 - 400) / 2 = 200, so x = 100 + 200 = 300 and y = 50 + 2 = 52.
    QTest::newRow("main window") << QRect(100, 50, 800, 600) << QPoint(300, 52);
    // (401 - 400) / 2 truncates to 0.
    QTest::newRow("odd width truncates") << QRect(0, 0, 401, 300) << QPoint(0, 2);
    // (301 - 400) / 2 = -99 / 2, which truncates toward zero to -49, so x = 10 - 49 = -39.
    QTest::newRow("narrower than dialog") << QRect(10, 20, 301, 200) << QPoint(-39, 22);
}

void FirmwareUploadDialogTest::hangsCentredBelowTopOfParent()
{
    QFETCH(QRect, parentGeometry);
    QFETCH(QPoint, position);

    QWidget window;
    window.setGeometry(parentGeometry);
    FirmwareUploadDialog dialog(&window);
    QCOMPARE(dialog.pos(), position);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Shown, it hangs where the window is then: a window moved since (by the user, or by
    // the platform placing it) takes its dialog along.
    window.move(window.pos() + QPoint(37, 11));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.geometry().topLeft(),
             window.geometry().topLeft() + QPoint((parentGeometry.width() - dialog.width()) / 2, 2));
}

void FirmwareUploadDialogTest::isFramelessWithFixedSize()
{
    FirmwareUploadDialog dialog;
    QCOMPARE(dialog.objectName(), QString("firmwareUploadDialog"));
    QCOMPARE(dialog.minimumSize(), QSize(400, 150));
    QCOMPARE(dialog.maximumSize(), QSize(400, 150));
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));

    auto* animation = dialog.findChild<AnimatedIconWidget*>("uploadAnimation");
    QVERIFY(animation);
    // The animation widget covers all of the 400 x 150 dialog.
    QCOMPARE(animation->geometry(), QRect(0, 0, 400, 150));
}

void FirmwareUploadDialogTest::playsUploadAnimationOverWholeDialog()
{
    FirmwareUploadDialog dialog;
    auto* animation = dialog.findChild<AnimatedIconWidget*>("uploadAnimation");
    QVERIFY(animation);
    QCOMPARE(animation->frameCount(), 6);
    // The animation starts only when the dialog is shown.
    QVERIFY(!animation->isAnimating());

    dialog.show();
    QVERIFY(animation->isAnimating());
    // Right after showing, before any tick, the dialog is exactly the first picture.
    const QImage expected = QImage(":Images/Update-Upload-000.png").convertToFormat(QImage::Format_RGB32);
    // Both images are converted to RGB32 so that alpha and format differences do not affect the
    // comparison.
    QCOMPARE(dialog.grab().toImage().convertToFormat(QImage::Format_RGB32), expected);

    QTRY_COMPARE_WITH_TIMEOUT(animation->currentFrameIndex(), 5, 20000);
    // Reaching frame 5 and then frame 0 shows that the animation wraps after its last frame.
    QTRY_COMPARE_WITH_TIMEOUT(animation->currentFrameIndex(), 0, 20000);
    dialog.done(0);
    // done() hides the dialog, and hiding stops the animation.
    QVERIFY(!animation->isAnimating());
}

void FirmwareUploadDialogTest::ignoresEscapeAndRejection()
{
    QWidget window;
    window.setGeometry(100, 50, 800, 600);
    window.show();
    FirmwareUploadDialog dialog(&window);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QTest::keyClick(&dialog, Qt::Key_Escape);
    // As with the install dialog, Escape, reject() and close() must all leave it open with no
    // finished signal.
    dialog.reject();
    dialog.close();
    QCoreApplication::processEvents();
    QVERIFY(dialog.isVisible());
    QCOMPARE(finished.count(), 0);
}

void FirmwareUploadDialogTest::endsOnlyByDone()
{
    FirmwareUploadDialog dialog;
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    // done() is the one call that ends the dialog, emitting finished with its result.
    dialog.done(0);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
}

void FirmwareUploadDialogTest::showsThePercentageInThePicturesPlainBand_data()
{
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing yet") << qint64(0) << qint64(1000) << "0 %";
    // 429 of 1000 is 42.9 %, truncated to 42.
    QTest::newRow("rounded down") << qint64(429) << qint64(1000) << "42 %";
    // 99.99 % still shows 99; it is not rounded up to 100.
    QTest::newRow("one byte short") << qint64(64 * 1024 * 1024 - 1) << qint64(64 * 1024 * 1024) << "99 %";
    // 3 GiB is more than an int holds, so the percentage must be worked out in 64 bits; 3 / 4
    // gives 75.
    QTest::newRow("beyond 2 GiB") << qint64(3) * 1024 * 1024 * 1024 << qint64(4) * 1024 * 1024 * 1024 << "75 %";
    QTest::newRow("all of it") << qint64(1000) << qint64(1000) << "100 %";
}

void FirmwareUploadDialogTest::showsThePercentageInThePicturesPlainBand()
{
    QFETCH(qint64, sent);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    FirmwareUploadDialog dialog;
    auto* percentage = dialog.findChild<QLabel*>("uploadProgress");
    QVERIFY(percentage);
    dialog.show();
    // Before the first setProgress the label is hidden and only the pictures show.
    QVERIFY(!percentage->isVisible()); // until the first figure, the pictures alone

    dialog.setProgress(sent, total);
    QCOMPARE(percentage->text(), text);
    QVERIFY(percentage->isVisible());
    // The label's text must not grow the fixed-size dialog.
    QCOMPARE(dialog.size(), QSize(400, 150));

    // Everything outside the line is still the picture; the line itself shows something.
    const QImage picture = QImage(":Images/Update-Upload-000.png").convertToFormat(QImage::Format_RGB32);
    const QImage shown = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), picture.size());
    const QRect line = percentage->geometry();
    QVERIFY(QRect(0, 0, 400, 150).contains(line));
    bool lineDrawn = false;
    // Every pixel outside the label's rectangle must match frame 000, and at least one pixel
    // inside it must differ.
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (line.contains(x, y))
                lineDrawn = lineDrawn || shown.pixel(x, y) != picture.pixel(x, y);
            else if (shown.pixel(x, y) != picture.pixel(x, y))
                QFAIL(qPrintable(QString("picture changed at %1,%2").arg(x).arg(y)));
        }
    }
    QVERIFY(lineDrawn);
    // The band holds only the background, which shades from top to bottom: the line
    // covers none of the picture's own drawing.
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x)
            QCOMPARE(picture.pixel(x, y), picture.pixel(line.left(), y));
    dialog.done(0);
}

QTEST_MAIN(FirmwareUploadDialogTest)
#include "FirmwareUploadDialogTest.moc"
