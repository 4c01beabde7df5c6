#pragma once

#include "widgets/AlignmentTonePlayer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class SignalBarWidget;
class SignalChartWidget;

// For turning an antenna: the current signal in type large enough to read from a ladder
// (72 pt), a bar coloured by its quality, the best value since the view opened and how
// long ago it was seen, the modem's state, the chart of the last minutes (its best the
// view's, so the screen shows one), and a tone whose pitch follows the signal. Laid over
// the editor; "Schließen" or Esc hides it.
//
// The chart takes every reading, also while the view is hidden, so that it shows the
// minutes before it was opened; the best value counts from the opening (or the reset).
class AlignmentView : public QWidget
{
    Q_OBJECT

public:
    explicit AlignmentView(QWidget* parent = nullptr);

    // Shows it over its parent, the best value forgotten.
    void open();
    // Hides it and stops the tone.
    void dismiss();
    // A new connection: the chart and the best value start empty.
    void clear();

    void addReading(std::optional<int> dBm, const QString& modemState);

    std::optional<int> best() const { return best_; }
    // The tone, made at the first opening: looking for the audio output costs the
    // program's start a moment and, on a PC without sound, a warning of the sound
    // system, for a view many technicians never open.
    AlignmentTonePlayer& tone();

signals:
    void closed();

public slots:
    void resetBest();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showBest();

    QLabel* value_ = nullptr;
    QLabel* quality_ = nullptr;
    QLabel* modemState_ = nullptr;
    QLabel* bestLabel_ = nullptr;
    SignalBarWidget* bar_ = nullptr;
    SignalChartWidget* chart_ = nullptr;
    QCheckBox* toneSwitch_ = nullptr;
    QSlider* volume_ = nullptr;
    QLabel* volumeLabel_ = nullptr;
    std::unique_ptr<AlignmentTonePlayer> tone_;
    std::optional<int> latestReading_;
    std::optional<int> best_;
    QElapsedTimer bestSeen_;
    // Moves "gerade eben" and "vor N s" on between readings.
    QTimer ageTicker_;
};
