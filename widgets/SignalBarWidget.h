#pragma once

#include <QWidget>

#include <optional>

// A horizontal bar for one signal reading, from SignalQuality::barLowestDbm to
// barHighestDbm, filled up to the reading in its quality's colour, with the thresholds
// between the qualities marked. Empty without a reading.
class SignalBarWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SignalBarWidget(QWidget* parent = nullptr);

    void setReading(std::optional<int> dBm);
    std::optional<int> reading() const { return reading_; }
    // The colour the bar is filled with now.
    QColor fillColour() const;
    // How much of the bar is filled, 0 to 1.
    double filled() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<int> reading_;
};
