#pragma once

#include <QElapsedTimer>
#include <QPolygonF>
#include <QVector>
#include <QWidget>

#include <optional>

// The mobile signal strength of the last five minutes as a line, for a technician who
// turns the antenna and wants to see which direction was best. Each status answer adds
// one reading in dBm, or none when the modem had no reading; the line breaks there and
// wherever readings are further apart than a missed poll or two. The chart shows the
// current value, the best value of the five minutes and a scale in dBm that widens in
// steps of 10 dBm to take in every reading shown.
//
// The widget knows nothing of the status map: the owner turns a status answer into a
// reading, so the same rule serves the window and the command-line tool.
class SignalChartWidget : public QWidget
{
    Q_OBJECT

public:
    // What the chart spans, and the longest step between two readings it still joins:
    // the status arrives every 2 s, so a longer silence means answers went missing.
    static constexpr qint64 spanMs = 5 * 60 * 1000;
    static constexpr qint64 longestJoinedStepMs = 5000;
    // The scale never shows less than this range, so ordinary readings of a modem do
    // not look like wild swings when they differ by a few dBm.
    static constexpr int defaultLowestDbm = -110;
    static constexpr int defaultHighestDbm = -50;

    explicit SignalChartWidget(QWidget* parent = nullptr);

    // One reading, timed by the widget's own monotonic clock.
    void addReading(std::optional<int> dBm);
    // One reading at atMs of a monotonic clock in milliseconds; times must not go back.
    // Readings older than spanMs before the newest one are dropped.
    void addReading(std::optional<int> dBm, qint64 atMs);
    // Forgets every reading: a new connection starts an empty chart.
    void clear();

    // The newest reading; nothing when there is none or the modem had none.
    std::optional<int> current() const;
    // The best value shown, as the header's figure and the dashed line: by default the
    // strongest reading within the span. An owner that keeps a best of its own (the
    // alignment view: since it opened) hands it in, so that one screen never shows two
    // best values; from then on the chart shows the owner's, none included.
    std::optional<int> best() const;
    void setBest(std::optional<int> dBm);
    // Readings held, with and without a value.
    int readingCount() const;
    // The scale's ends in dBm.
    int lowestDbm() const;
    int highestDbm() const;
    // The lines as painted, one per unbroken run of readings, in widget coordinates. A
    // run of one reading is painted as a dot.
    QVector<QPolygonF> traces() const;
    // Where the readings are drawn.
    QRectF plotArea() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Reading
    {
        qint64 atMs;
        std::optional<int> dBm;
    };

    std::optional<int> strongestReading() const;
    double yFor(double dBm) const;
    int gridStep() const;

    QVector<Reading> readings;
    // Set by the owner; the outer optional tells whether it ever set one.
    std::optional<std::optional<int>> ownersBest;
    QElapsedTimer clock;
};
