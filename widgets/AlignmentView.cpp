/*
 * Builds the alignment view's widgets once in the constructor and then drives them from
 * addReading(), which hands each reading to the large number, the quality word, the bar, the chart
 * and, once it exists, the tone. The tone player is made lazily by tone(), which open() calls, so
 * the tone switch and volume stay grey until the first opening. The best value only rises while
 * the view is visible; open(), clear() and the reset button drop it, and a 250 ms ticker refreshes
 * its age text between readings. dismiss() unchecks the tone switch, which switches the tone off
 * through the toggled connection.
 */
#include "widgets/AlignmentView.h"

#include "widgets/SignalBarWidget.h"
#include "widgets/SignalChartWidget.h"

#include <model/SignalQuality.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Readable from about 3 m: 72 pt are 96 pixels on a 96 dpi screen.
constexpr int valuePointSize = 72;

// Makes a plain-text label owned by parent, its font scaled from the inherited point size: with
// scale 1.4 a 9 pt font becomes 12.6 pt.
QLabel* label(QWidget* parent, const char* name, double scale = 1.0, bool bold = false)
{
    auto* text = new QLabel(parent);
    text->setObjectName(QLatin1String(name));
    text->setTextFormat(Qt::PlainText);
    QFont font = text->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    text->setFont(font);
    return text;
}

} // namespace

AlignmentView::AlignmentView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("alignmentView"));
    setFocusPolicy(Qt::StrongFocus);
    // Starts hidden; only open() shows it.
    hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 24, 40, 20);

    auto* titleRow = new QHBoxLayout;
    auto* title = label(this, "alignmentTitle", 1.4, true);
    title->setText(tr("Antenne ausrichten"));
    modemState_ = label(this, "alignmentModemState", 1.1);
    titleRow->addWidget(title);
    titleRow->addStretch();
    titleRow->addWidget(modemState_);
    layout->addLayout(titleRow);

    auto* valueRow = new QHBoxLayout;
    value_ = label(this, "alignmentValue", 1.0, true);
    QFont large = value_->font();
    // Replaces the scaled size outright, so for the value the label's scale of 1.0 only carries
    // the bold.
    large.setPointSize(valuePointSize);
    value_->setFont(large);
    auto* unit = label(this, "alignmentUnit", 2.0);
    unit->setText(tr("dBm"));
    quality_ = label(this, "alignmentQuality", 2.0, true);
    valueRow->addStretch();
    valueRow->addWidget(value_, 0, Qt::AlignBottom);
    valueRow->addWidget(unit, 0, Qt::AlignBottom);
    valueRow->addSpacing(30);
    valueRow->addWidget(quality_, 0, Qt::AlignBottom);
    valueRow->addStretch();
    layout->addLayout(valueRow);

    bar_ = new SignalBarWidget(this);
    bar_->setObjectName(QStringLiteral("alignmentBar"));
    layout->addWidget(bar_);

    auto* bestRow = new QHBoxLayout;
    bestLabel_ = label(this, "alignmentBest", 1.3);
    auto* reset = new QPushButton(tr("Bestwert zurücksetzen"), this);
    reset->setObjectName(QStringLiteral("alignmentResetBest"));
    connect(reset, &QPushButton::clicked, this, &AlignmentView::resetBest);
    bestRow->addWidget(bestLabel_);
    bestRow->addStretch();
    bestRow->addWidget(reset);
    layout->addLayout(bestRow);

    auto* lowerRow = new QHBoxLayout;
    chart_ = new SignalChartWidget(this);
    chart_->setObjectName(QStringLiteral("alignmentChart"));
    lowerRow->addWidget(chart_, 0, Qt::AlignTop);
    lowerRow->addSpacing(20);
    auto* toneColumn = new QVBoxLayout;
    toneSwitch_ = new QCheckBox(tr("Ton"), this);
    toneSwitch_->setObjectName(QStringLiteral("alignmentTone"));
    volume_ = new QSlider(Qt::Horizontal, this);
    volume_->setObjectName(QStringLiteral("alignmentVolume"));
    volume_->setRange(0, 100);
    // 60 matches the player's own default volume of 0.6, so the slider and the sound agree before
    // the first change.
    volume_->setValue(60);
    volume_->setToolTip(tr("Lautstärke"));
    toneColumn->addWidget(toneSwitch_);
    volumeLabel_ = new QLabel(tr("Lautstärke"), this);
    volumeLabel_->setObjectName(QStringLiteral("alignmentVolumeLabel"));
    toneColumn->addWidget(volumeLabel_);
    toneColumn->addWidget(volume_);
    toneColumn->addStretch();
    lowerRow->addLayout(toneColumn, 1);
    layout->addLayout(lowerRow);
    layout->addStretch();

    auto* closeRow = new QHBoxLayout;
    auto* close = new QPushButton(tr("Schließen"), this);
    close->setObjectName(QStringLiteral("alignmentClose"));
    connect(close, &QPushButton::clicked, this, &AlignmentView::dismiss);
    closeRow->addStretch();
    closeRow->addWidget(close);
    layout->addLayout(closeRow);

    // Grey until the first opening has found the audio output (tone()).
    toneSwitch_->setEnabled(false);
    volume_->setEnabled(false);
    volumeLabel_->setEnabled(false);
    // tone_ is null until the first open(), so until then a change only stays in the widget;
    // tone() reads the slider when it makes the player.
    connect(toneSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        if (tone_)
            tone_->setOn(on);
    });
    connect(volume_, &QSlider::valueChanged, this, [this](int volume) {
        if (tone_)
            tone_->setVolume(volume / 100.0);
    });

    // Often enough that "gerade eben" turns into "vor 1 s" when the second is over.
    ageTicker_.setInterval(250);
    connect(&ageTicker_, &QTimer::timeout, this, &AlignmentView::showBest);
    // An empty first reading fills the labels with "-" and an empty modem state before any real
    // reading arrives, and gives the chart an empty point.
    addReading(std::nullopt, QString());
}

AlignmentTonePlayer& AlignmentView::tone()
{
    if (tone_)
        return *tone_;
    tone_ = std::make_unique<AlignmentTonePlayer>(this);
    // Brings the new player up to the volume and the latest reading, both kept while no player
    // existed.
    tone_->setVolume(volume_->value() / 100.0);
    tone_->setReading(latestReading_);
    // Without an audio output the switch and the volume stay grey and say why.
    for (QWidget* control : {static_cast<QWidget*>(toneSwitch_), static_cast<QWidget*>(volume_),
                             static_cast<QWidget*>(volumeLabel_)}) {
        // Availability is known only now, so the controls' enabled state follows it; the reason
        // tooltip is set only when unavailable.
        control->setEnabled(tone_->available());
        if (!tone_->available())
            control->setToolTip(tone_->unavailableReason());
    }
    return *tone_;
}

void AlignmentView::open()
{
    // Called for its side effect: the player is made and the controls enabled or explained before
    // the view appears.
    tone();
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // Resetting before show() makes the best value count from this opening, since addReading()
    // records a best only while visible.
    resetBest();
    show();
    raise();
    // Focus lets Esc reach keyPressEvent().
    setFocus();
    ageTicker_.start();
}

void AlignmentView::dismiss()
{
    // Keeps closed() from being emitted twice for one opening.
    if (isHidden())
        return;
    ageTicker_.stop();
    // Unchecking fires toggled, which switches the tone off; an already unchecked switch fires
    // nothing, and the tone is already off.
    toneSwitch_->setChecked(false);
    hide();
    emit closed();
}

void AlignmentView::clear()
{
    chart_->clear();
    resetBest();
}

void AlignmentView::addReading(std::optional<int> dBm, const QString& modemState)
{
    chart_->addReading(dBm);
    value_->setText(dBm ? QString::number(*dBm) : QStringLiteral("-"));
    const SignalQuality::Level level = SignalQuality::of(dBm);
    quality_->setText(SignalQuality::word(level));
    bar_->setReading(dBm);
    modemState_->setText(modemState);
    latestReading_ = dBm;
    if (tone_)
        tone_->setReading(dBm);
    // With best -70 a reading of -65 becomes the best and restarts bestSeen_; another -70 does
    // not, so the age counts from the first time that value was seen. A missing reading never
    // changes it.
    if (isVisible() && dBm && (!best_ || *dBm > *best_)) {
        best_ = dBm;
        bestSeen_.start();
        chart_->setBest(best_);
    }
    showBest();
}

void AlignmentView::resetBest()
{
    best_.reset();
    // The chart's best is cleared too, so the chart and the label always show the same value.
    chart_->setBest(best_);
    showBest();
}

void AlignmentView::showBest()
{
    if (!best_) {
        bestLabel_->setText(tr("Bestwert -"));
        return;
    }
    // Whole seconds by integer division: 59999 ms gives "vor 59 s", 125000 ms gives 125 s and "vor
    // 2 min".
    const qint64 seconds = bestSeen_.elapsed() / 1000;
    QString age = tr("gerade eben");
    if (seconds >= 60)
        age = tr("vor %1 min").arg(seconds / 60);
    else if (seconds >= 1)
        age = tr("vor %1 s").arg(seconds);
    bestLabel_->setText(tr("Bestwert %1 dBm, %2").arg(*best_).arg(age));
}

void AlignmentView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AlignmentView::paintEvent(QPaintEvent*)
{
    // Covers the editor below it whole.
    QPainter painter(this);
    // The whole rectangle gets the window colour so that nothing of the editor beneath shows
    // through.
    painter.fillRect(rect(), palette().color(QPalette::Window));
}
