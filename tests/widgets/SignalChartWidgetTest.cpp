// The signal chart: what it keeps of a sequence of readings, what it reports and what
// it paints.
#include "SignalChartPixels.h"

#include "widgets/SignalChartWidget.h"

#include <QtTest>

namespace {

// A sequence as a technician's session produces it, one token per event:
//   a number   a reading in dBm, 2 s after the previous event
//   -          a status answer without a reading (the modem had none)
//   pause      10 s without any answer
//   +N         N ms without any answer
//   reconnect  a new connection: the chart is cleared
void play(SignalChartWidget& chart, const QString& sequence)
{
    qint64 at = 1000;
    for (const QString& token : sequence.split(' ', Qt::SkipEmptyParts)) {
        if (token == "reconnect") {
            chart.clear();
        } else if (token == "pause") {
            at += 10000;
        } else if (token.startsWith('+')) {
            at += token.mid(1).toLongLong();
        } else if (token == "-") {
            chart.addReading(std::nullopt, at);
            at += 2000;
        } else {
            chart.addReading(token.toInt(), at);
            at += 2000;
        }
    }
}

QVariant shown(const std::optional<int>& value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

class SignalChartWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void followsReadings_data();
    void followsReadings();
    void takesTimeFromItsOwnClock();
    void showsTheBestItsOwnerKeeps();
};

void SignalChartWidgetTest::followsReadings_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<int>("count");
    QTest::addColumn<QVariant>("current");
    QTest::addColumn<QVariant>("best");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    // The lengths of the unbroken runs the chart draws, oldest first.
    QTest::addColumn<QList<int>>("runs");
    const QVariant none;

    QTest::newRow("nothing yet") << "" << 0 << none << none << -110 << -50 << QList<int>{};
    QTest::newRow("rising") << "-100 -95 -90 -85 -80" << 5 << QVariant(-80) << QVariant(-80) << -110 << -50
                            << QList<int>{5};
    QTest::newRow("falling") << "-60 -70 -80 -90" << 4 << QVariant(-90) << QVariant(-60) << -110 << -50
                             << QList<int>{4};
    QTest::newRow("gaps without a reading")
        << "-80 -78 - - - -75 -74 - - - -90" << 11 << QVariant(-90) << QVariant(-74) << -110 << -50
        << QList<int>{2, 2, 1};
    QTest::newRow("no reading at the end") << "-80 -82 - - -" << 5 << none << QVariant(-80) << -110 << -50
                                           << QList<int>{2};
    QTest::newRow("only gaps") << "- - -" << 3 << none << none << -110 << -50 << QList<int>{};
    QTest::newRow("missed answers break the line")
        << "-80 -81 pause -82 -83" << 4 << QVariant(-83) << QVariant(-80) << -110 << -50 << QList<int>{2, 2};
    QTest::newRow("-199 is a reading and widens the scale")
        << "-80 -199 -81" << 3 << QVariant(-81) << QVariant(-80) << -200 << -50 << QList<int>{3};
    QTest::newRow("stronger than the usual scale")
        << "-45 -41" << 2 << QVariant(-41) << QVariant(-41) << -110 << -40 << QList<int>{2};
    QTest::newRow("five minutes later the old best is gone")
        << "-60 +300000 -80 -81" << 2 << QVariant(-81) << QVariant(-80) << -110 << -50 << QList<int>{2};
    QTest::newRow("reconnect starts empty") << "-60 -61 reconnect" << 0 << none << none << -110 << -50
                                            << QList<int>{};
    QTest::newRow("reconnect, then new readings")
        << "-60 -61 -199 reconnect -90 -91" << 2 << QVariant(-91) << QVariant(-90) << -110 << -50
        << QList<int>{2};
}

void SignalChartWidgetTest::followsReadings()
{
    QFETCH(QString, sequence);
    QFETCH(int, count);
    QFETCH(QVariant, current);
    QFETCH(QVariant, best);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    QFETCH(QList<int>, runs);

    SignalChartWidget chart;
    chart.show();
    play(chart, sequence);

    QCOMPARE(chart.readingCount(), count);
    QCOMPARE(shown(chart.current()), current);
    QCOMPARE(shown(chart.best()), best);
    QCOMPARE(chart.lowestDbm(), lowest);
    QCOMPARE(chart.highestDbm(), highest);
    const QVector<QPolygonF> traces = chart.traces();
    QList<int> lengths;
    for (const QPolygonF& run : traces)
        lengths << run.size();
    QCOMPARE(lengths, runs);

    // Every reading lies inside the plot, the newest at its right edge, the strongest
    // highest up.
    const QRectF plot = chart.plotArea();
    qreal topmost = plot.bottom();
    for (const QPolygonF& run : traces) {
        for (const QPointF& point : run) {
            QVERIFY(plot.adjusted(-0.01, -0.01, 0.01, 0.01).contains(point));
            topmost = qMin(topmost, point.y());
        }
    }
    if (current.isValid())
        QCOMPARE(traces.last().last().x(), plot.right());
    if (!traces.isEmpty()) {
        const qreal share = qreal(best.toInt() - lowest) / (highest - lowest);
        QCOMPARE(topmost, plot.bottom() - share * plot.height());
    }

    // What is painted: a trace at every point, and nothing of it in the gaps between runs.
    const QImage shot = chart.grab().toImage();
    const qreal ratio = chart.devicePixelRatioF();
    for (const QPolygonF& run : traces) {
        for (const QPointF& point : run)
            QVERIFY2(SignalChartPixels::traceNear(shot, point, ratio),
                     qPrintable(QString("no trace at %1,%2").arg(point.x()).arg(point.y())));
    }
    for (int i = 1; i < traces.size(); ++i) {
        const qreal between = (traces[i - 1].last().x() + traces[i].first().x()) / 2;
        QVERIFY2(SignalChartPixels::columnFreeOfTrace(shot, between, plot.top(), plot.bottom(), ratio),
                 qPrintable(QString("trace painted in the gap at x %1").arg(between)));
    }
    // Nothing of the trace where no reading is: right of a run that ends before the
    // newest event, and anywhere when there is no reading at all.
    if (traces.isEmpty())
        QVERIFY(SignalChartPixels::columnFreeOfTrace(shot, plot.center().x(), plot.top(), plot.bottom(), ratio));
    else if (!current.isValid())
        QVERIFY(SignalChartPixels::columnFreeOfTrace(shot, plot.right() - 1, plot.top(), plot.bottom(), ratio));
}

void SignalChartWidgetTest::takesTimeFromItsOwnClock()
{
    // Two answers in quick succession are one run at the right edge; a reading with a
    // time of its own far in the future pushes them out of the five minutes.
    SignalChartWidget chart;
    chart.addReading(-70);
    chart.addReading(-72);
    QCOMPARE(chart.traces().size(), 1);
    QCOMPARE(chart.traces().first().size(), 2);
    chart.addReading(-90, 24LL * 3600 * 1000);
    QCOMPARE(chart.readingCount(), 1);
    QCOMPARE(shown(chart.best()), QVariant(-90));
}

void SignalChartWidgetTest::showsTheBestItsOwnerKeeps()
{
    // The alignment view keeps the best since it opened: none yet, though the chart
    // holds a stronger reading from before.
    SignalChartWidget chart;
    chart.addReading(-55, 1000);
    chart.setBest(std::nullopt);
    QCOMPARE(shown(chart.best()), QVariant());
    chart.addReading(-70, 3000);
    chart.setBest(-70);
    QCOMPARE(shown(chart.best()), QVariant(-70));
    // It outlives the five minutes, and the scale keeps its line in view, above and below.
    chart.setBest(-42);
    chart.addReading(-80, 400000);
    QCOMPARE(chart.readingCount(), 1);
    QCOMPARE(shown(chart.best()), QVariant(-42));
    QCOMPARE(chart.highestDbm(), -40);
    chart.setBest(-125);
    QCOMPARE(chart.lowestDbm(), -130);
    QCOMPARE(chart.highestDbm(), -50);
}

QTEST_MAIN(SignalChartWidgetTest)
#include "SignalChartWidgetTest.moc"
