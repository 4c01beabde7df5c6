/*
 * Checks FirmwareInstallDialog, a frameless dialog that counts a given number of seconds and then
 * closes itself with result 0. It paints a progress bar over the installation picture. The count
 * starts each time the dialog is shown and stops when it is hidden, and Escape or rejection cannot
 * end it early. Pixel checks compare grabs against the resource picture and the KespColors values.
 */
#include "resources/KespResources.h"
#include "widgets/FirmwareInstallDialog.h"
#include "widgets/KespColors.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Points well inside the bar, away from its rounded ends and its outline.
constexpr int barLeft = 225;
// A row inside the bar's fill; the white outline lies higher, on row 190.
constexpr int barMiddleY = 194;

} // namespace

class FirmwareInstallDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hangsCentredBelowTopOfParent();
    void isFramelessWithFixedSize();
    void closesItselfAfterTotalSecondsAndRestartsWhenShownAgain();
    void ignoresEscapeWhileCounting();
    void paintsProgressOverPicture();
    void hidingByOwnerStopsCounting();
};

void FirmwareInstallDialogTest::initTestCase()
{
    initKespResources();
}

void FirmwareInstallDialogTest::hangsCentredBelowTopOfParent()
{
    QWidget window;
    window.setGeometry(100, 50, 800, 600);
    // Placed at construction from the parent's geometry: x = 100 + (800 - 750) / 2 = 125 and y =
    // 50 + 2 = 52.
    FirmwareInstallDialog dialog(125, &window);
    QCOMPARE(dialog.pos(), QPoint(125, 52));

    window.show();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Showing keeps the position computed at construction.
    QCOMPARE(dialog.geometry().topLeft(), QPoint(125, 52));
}

void FirmwareInstallDialogTest::isFramelessWithFixedSize()
{
    FirmwareInstallDialog dialog(125);
    QCOMPARE(dialog.objectName(), QString("firmwareInstallDialog"));
    // Equal minimum and maximum make the size fixed at the picture's 750 x 290.
    QCOMPARE(dialog.minimumSize(), QSize(750, 290));
    QCOMPARE(dialog.maximumSize(), QSize(750, 290));
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(dialog.secondsTotal(), 125);
    QCOMPARE(dialog.secondsElapsed(), 0);
}

void FirmwareInstallDialogTest::closesItselfAfterTotalSecondsAndRestartsWhenShownAgain()
{
    // A two-second count, so each showing ends well within the 15-second wait.
    FirmwareInstallDialog dialog(2);
    QSignalSpy finished(&dialog, &QDialog::finished);

    for (int showing = 1; showing <= 2; ++showing) {
        dialog.open();
        QVERIFY(dialog.isCounting());
        QCOMPARE(dialog.secondsElapsed(), 0);
        QVERIFY(finished.wait(15000));
        QCOMPARE(finished.count(), showing);
        // The dialog ends itself with result 0, and the spy's last entry shows which result the
        // showing ended with.
        QCOMPARE(finished.last().at(0).toInt(), 0);
        // After finishing, the elapsed count stays at the total until the next showing resets it.
        QCOMPARE(dialog.secondsElapsed(), 2);
        QVERIFY(!dialog.isVisible());
    }

    // The timer that ended the count is gone.
    QVERIFY(!dialog.isCounting());
}

void FirmwareInstallDialogTest::ignoresEscapeWhileCounting()
{
    FirmwareInstallDialog dialog(3);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Escape, reject() and close() are each tried, and none of them may end the dialog.
    dialog.reject();
    dialog.close();
    // Lets any close or finish that one of those calls queued run before visibility is checked.
    QCoreApplication::processEvents();
    QVERIFY(dialog.isVisible());
    QCOMPARE(finished.count(), 0);

    // Escape is ignored just the same once the count is under way.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.secondsElapsed(), 1, 10000);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QVERIFY(finished.wait(15000));
}

void FirmwareInstallDialogTest::paintsProgressOverPicture()
{
    // A four-second total makes each second 75 of the bar's 300 pixels.
    FirmwareInstallDialog dialog(4);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Empty track right after showing, over the installation picture.
    QImage shot = dialog.grab().toImage();
    const QImage picture(":Images/Update-Reboot.png");
    // The picture has the dialog's size, so the same coordinates can be compared in both images.
    QCOMPARE(picture.size(), QSize(750, 290));
    for (const QPoint& point : {QPoint(5, 5), QPoint(375, 100), QPoint(740, 280), QPoint(barLeft + 150, 186)})
        QCOMPARE(shot.pixelColor(point), picture.pixelColor(point));
    QCOMPARE(shot.pixelColor(barLeft + 10, barMiddleY), KespColors::progressTrack);
    QCOMPARE(shot.pixelColor(barLeft + 290, barMiddleY), KespColors::progressTrack);

    // One of four seconds: a quarter of the 300 pixels (75) filled.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.secondsElapsed(), 1, 10000);
    shot = dialog.grab().toImage();
    QCOMPARE(shot.pixelColor(barLeft + 10, barMiddleY), KespColors::accent);
    // The fill ends at barLeft + 75 = 300, so +73 is just inside it and +77 just past it.
    QCOMPARE(shot.pixelColor(barLeft + 73, barMiddleY), KespColors::accent);
    QCOMPARE(shot.pixelColor(barLeft + 77, barMiddleY), KespColors::progressTrack);
    QCOMPARE(shot.pixelColor(barLeft + 290, barMiddleY), KespColors::progressTrack);
    // The white outline runs along the top edge of the bar; antialiased on the pixel
    // boundary it lightens the row it shares with the track.
    QVERIFY(shot.pixelColor(barLeft + 150, 190).lightness() > KespColors::progressTrack.lightness() + 60);
    // Outside the bar the picture is untouched.
    QCOMPARE(shot.pixelColor(barLeft + 150, 186), picture.pixelColor(barLeft + 150, 186));
    QCOMPARE(shot.pixelColor(barLeft - 3, barMiddleY), picture.pixelColor(barLeft - 3, barMiddleY));
    // Ends the dialog before its count completes.
    dialog.done(0);
}

void FirmwareInstallDialogTest::hidingByOwnerStopsCounting()
{
    FirmwareInstallDialog dialog(2);
    QVERIFY(!dialog.isCounting());
    dialog.show();
    QVERIFY(dialog.isCounting());
    dialog.hide();
    QVERIFY(!dialog.isCounting());
    dialog.show();
    QVERIFY(dialog.isCounting());
    // Showing again restarts the count from zero.
    QCOMPARE(dialog.secondsElapsed(), 0);
}

QTEST_MAIN(FirmwareInstallDialogTest)
#include "FirmwareInstallDialogTest.moc"
