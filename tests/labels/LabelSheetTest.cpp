// The labels as a printer and a phone see them: the PDF rendered at 300 dpi and every
// label decoded by zbarimg, for WiFi names and keys with every character the WiFi code
// escapes, umlauts, emoji and the longest values a WiFi network takes; the page moved
// by an offset; and what cannot be drawn whole refused.
#include "LabelReader.h"

#include <labels/LabelSheet.h>

#include <QTemporaryDir>
#include <QtTest>

namespace {

RouterLabel label(const QString& serial, const QString& name, const QString& key, bool wifiOn = true,
                  const QString& lan = "192.168.1.1")
{
    return RouterLabel{serial, name, key, wifiOn, lan};
}

// The longest a network takes: a name of 32 bytes, a passphrase of 63 characters (or 64
// hexadecimal digits); here made of the characters the code escapes, so the code
// holds twice as many, the most a label ever carries.
const QString escapedOnly = QStringLiteral("\\;,:\"");
QString repeated(const QString& pattern, int length)
{
    QString text;
    while (text.size() < length)
        text += pattern;
    return text.left(length);
}

QVector<RouterLabel> routers()
{
    return {
        label("RO0001", "Halle A", "Schluessel-Halle-A"),
        label("RO0002", "a\\b;c,d:e\"f", "k\\e;y,s:a\"fe"),
        label("RO0003", QString::fromUtf8("Büro Süd ÄÖÜß 😀"), QString::fromUtf8("Grüße-€-🔑-0O1lI")),
        label("RO0004", repeated(escapedOnly, 32), repeated(escapedOnly, 63), true, "10.255.255.254"),
        // 29 bytes of UTF-8 and 3 to escape: 32.
        label("RO0005", QString::fromUtf8("ÄÖÜäöüß€😀;,:"),
              repeated("0123456789abcdef", 64)),
        label("RO0006", "Lager", "Schluessel-Lager", false),
        label("KR0000000007", repeated("0O1lI ", 32), repeated("Il1O0", 63)),
    };
}

// What a phone must read, escaped here on its own rather than by the code under test:
// the backslash first, so that the others' backslashes stay single.
QByteArray expectedWifiCode(const RouterLabel& router)
{
    const auto escaped = [](QString text) {
        for (const char* special : {"\\", ";", ",", ":", "\""})
            text.replace(QLatin1String(special), QLatin1String("\\") + QLatin1String(special));
        return text;
    };
    return ("WIFI:T:WPA;S:" + escaped(router.wifiName) + ";P:" + escaped(router.wifiKey) + ";;").toUtf8();
}

QString withoutSpaces(QString text)
{
    text.remove(QRegularExpression("\\s"));
    return text;
}

} // namespace

Q_DECLARE_METATYPE(RouterLabel)
Q_DECLARE_METATYPE(LabelRefusal::Problem)

class LabelSheetTest : public QObject
{
    Q_OBJECT

private slots:
    void everyLabelDecodesToItsRouter_data();
    void everyLabelDecodesToItsRouter();
    void offsetMovesEveryCodeByItsMillimetres_data();
    void offsetMovesEveryCodeByItsMillimetres();
    void refusesWhatCannotBeDrawnWhole_data();
    void refusesWhatCannotBeDrawnWhole();

private:
    QTemporaryDir folder;
};

void LabelSheetTest::everyLabelDecodesToItsRouter_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("A4 sheet") << "a4-3x8";
    QTest::newRow("roll") << "roll-62x29";
}

void LabelSheetTest::everyLabelDecodesToItsRouter()
{
    KESP_REQUIRE_LABEL_DECODERS();
    QFETCH(QString, layout);
    const LabelLayout place = *LabelLayout::named(layout);
    const QVector<RouterLabel> labels = routers();
    const QString pdf = folder.filePath(layout + ".pdf");
    LabelRefusal refusal;
    QVERIFY2(LabelSheet::write(pdf, labels, place, {}, LabelSheet::Existing::Replace, refusal),
             qPrintable(refusal.text(pdf)));

    QVector<ReadLabel> read;
    QString why;
    QVERIFY2(LabelReader::read(pdf, place, {}, LabelReader::first(int(labels.size())), read, why), qPrintable(why));
    for (int i = 0; i < labels.size(); ++i) {
        const RouterLabel& router = labels[i];
        const QByteArray what = router.serialNumber.toUtf8();
        QCOMPARE(read[i].barcodes, QByteArrayList{router.serialNumber.toUtf8()});
        const QString text = withoutSpaces(read[i].text);
        QVERIFY2(text.contains(withoutSpaces(router.serialNumber)), what);
        QVERIFY2(text.contains(withoutSpaces(router.lanAddress)), what);
        if (router.wifiOn) {
            QCOMPARE(read[i].wifiCodes, QByteArrayList{expectedWifiCode(router)});
            // Set smaller or wrapped, never cut: every character is on the label.
            QVERIFY2(text.contains(withoutSpaces(router.wifiName)), what + ": " + read[i].text.toUtf8());
            QVERIFY2(text.contains(withoutSpaces(router.wifiKey)), what + ": " + read[i].text.toUtf8());
        } else {
            QCOMPARE(read[i].wifiCodes, QByteArrayList());
            QVERIFY2(read[i].text.contains("WLAN aus"), what);
            // A router whose WiFi is off keeps its key off the label.
            QVERIFY2(!text.contains(withoutSpaces(router.wifiKey)), what);
        }
    }
}

void LabelSheetTest::offsetMovesEveryCodeByItsMillimetres_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QPointF>("offset");
    QTest::newRow("A4 right and up") << "a4-3x8" << QPointF(2.5, -1.5);
    QTest::newRow("A4 left and down") << "a4-3x8" << QPointF(-3.0, 2.0);
    QTest::newRow("roll right and down") << "roll-62x29" << QPointF(1.5, 0.5);
}

void LabelSheetTest::offsetMovesEveryCodeByItsMillimetres()
{
    KESP_REQUIRE_LABEL_DECODERS();
    QFETCH(QString, layout);
    QFETCH(QPointF, offset);
    const LabelLayout place = *LabelLayout::named(layout);
    // A full sheet (two labels of a roll), read in its corners, where a shift reaches
    // the page's edge first.
    QVector<RouterLabel> labels;
    for (int i = 0; i < place.labelsPerPage() || i < 2; ++i)
        labels << label(QString("RO%1").arg(i + 1, 4, 10, QChar('0')), QString("Halle %1").arg(i + 1),
                        "Schluessel-0O1lI");
    const QVector<int> corners = place.labelsPerPage() == 1 ? QVector<int>{0, 1} : QVector<int>{0, 2, 21, 23};
    QVector<ReadLabel> before;
    QVector<ReadLabel> after;
    for (const auto& [shift, read] : {std::pair<QPointF, QVector<ReadLabel>*>{{}, &before}, {offset, &after}}) {
        const QString pdf = folder.filePath(QString("offset-%1-%2.pdf").arg(shift.x()).arg(shift.y()));
        LabelRefusal refusal;
        QVERIFY2(LabelSheet::write(pdf, labels, place, shift, LabelSheet::Existing::Replace, refusal),
                 qPrintable(refusal.text(pdf)));
        QString why;
        QVERIFY2(LabelReader::read(pdf, place, shift, corners, *read, why), qPrintable(why));
    }
    const QPoint expected(LabelReader::pixels(offset.x()), LabelReader::pixels(offset.y()));
    for (int i = 0; i < corners.size(); ++i) {
        const RouterLabel& router = labels[corners[i]];
        const QByteArray what = router.serialNumber.toUtf8();
        // Still whole where it went.
        QCOMPARE(after[i].wifiCodes, QByteArrayList{expectedWifiCode(router)});
        QCOMPARE(after[i].barcodes, QByteArrayList{what});
        for (const auto& [from, to] : {std::pair{before[i].wifiCodeCorner, after[i].wifiCodeCorner},
                                       std::pair{before[i].barcodeCorner, after[i].barcodeCorner}}) {
            QVERIFY2(from.x() >= 0 && to.x() >= 0, what);
            // The codes sit on whole dots of the printer: a pixel either way.
            const QPoint moved = to - from;
            QVERIFY2(std::abs(moved.x() - expected.x()) <= 1 && std::abs(moved.y() - expected.y()) <= 1,
                     qPrintable(QString("%1 moved by %2,%3 px, not %4,%5").arg(QString(what)).arg(moved.x())
                                    .arg(moved.y()).arg(expected.x()).arg(expected.y())));
        }
    }
}

void LabelSheetTest::refusesWhatCannotBeDrawnWhole_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<RouterLabel>("router");
    QTest::addColumn<LabelRefusal::Problem>("problem");
    using Problem = LabelRefusal::Problem;
    QTest::newRow("key beyond any QR code on the roll")
        << "roll-62x29" << label("RO1", "Halle", repeated("key", 300)) << Problem::WifiCodeTooLong;
    QTest::newRow("name and key beyond the label's lines")
        << "roll-62x29" << label("RO1", repeated("Halle ", 120), repeated("key", 63)) << Problem::TextTooLong;
    QTest::newRow("serial beyond a Code 128 on the roll")
        << "roll-62x29" << label(repeated("RO", 40), "Halle", "Schluessel") << Problem::SerialTooLong;
    QTest::newRow("serial with an umlaut")
        << "a4-3x8" << label(QString::fromUtf8("RÖ1"), "Halle", "Schluessel") << Problem::SerialNotCode128;
}

void LabelSheetTest::refusesWhatCannotBeDrawnWhole()
{
    QFETCH(QString, layout);
    QFETCH(RouterLabel, router);
    QFETCH(LabelRefusal::Problem, problem);
    // A fitting label before it: the whole sheet is refused, and nothing is written.
    const QString pdf = folder.filePath("refused.pdf");
    LabelRefusal refusal;
    QVERIFY(!LabelSheet::write(pdf, {label("RO0", "Halle", "Schluessel"), router}, *LabelLayout::named(layout), {},
                               LabelSheet::Existing::Replace, refusal));
    QCOMPARE(refusal.problem, problem);
    QCOMPARE(refusal.serialNumber, router.serialNumber);
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(!refusal.text().contains(router.wifiKey));
}

QTEST_GUILESS_MAIN(LabelSheetTest)
#include "LabelSheetTest.moc"
