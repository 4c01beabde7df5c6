/*
 * One frame that shows one of three states by hiding the rest: idle with only the start button,
 * running with title, counts, last result and the stop button, ended with title, counts, a hint
 * and the labels and close buttons. Each button only re-emits a signal of the panel; the owner
 * acts on it and calls the show method for the next state. The counts and result texts arrive
 * ready-made from the caller.
 */
#include "RolloutPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

RolloutPanel::RolloutPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("rolloutPanel"));
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("rolloutTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    // 1.2 times the inherited size: 10 pt becomes 12 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title_->setFont(bold);
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("rolloutCounts"));
    last_ = new QLabel(this);
    last_->setObjectName(QStringLiteral("rolloutLastResult"));
    last_->setWordWrap(true);
    last_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont large = last_->font();
    large.setPointSizeF(large.pointSizeF() * 1.15);
    last_->setFont(large);
    // On the page's white card, as part of it.
    QPalette card = palette();
    // The white Window colour only shows while autoFillBackground is on, which showRunning and
    // showEnded turn on and showIdle off.
    card.setColor(QPalette::Window, Qt::white);
    setPalette(card);
    // Plain text, so a profile name or result holding "<" or "&" shows as written instead of as
    // markup.
    for (QLabel* label : {title_, counts_, last_})
        label->setTextFormat(Qt::PlainText);
    layout->addWidget(title_);
    layout->addWidget(counts_);
    // Stretch 1: the last result takes the spare height, which keeps the buttons at the bottom.
    layout->addWidget(last_, 1);

    auto* buttons = new QHBoxLayout;
    // The stretch first pushes the buttons to the right.
    buttons->addStretch();
    start_ = new QPushButton(tr("Serienkonfiguration..."), this);
    start_->setObjectName(QStringLiteral("rolloutStartButton"));
    stop_ = new QPushButton(tr("Serienkonfiguration beenden"), this);
    stop_->setObjectName(QStringLiteral("rolloutStopButton"));
    labels_ = new QPushButton(tr("Etiketten..."), this);
    labels_->setObjectName(QStringLiteral("rolloutLabelsButton"));
    close_ = new QPushButton(tr("Schließen"), this);
    close_->setObjectName(QStringLiteral("rolloutCloseButton"));
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    buttons->addWidget(labels_);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    // Signal-to-signal connections: a click re-emits as the panel's own signal, with no logic
    // here.
    connect(start_, &QPushButton::clicked, this, &RolloutPanel::startRequested);
    connect(stop_, &QPushButton::clicked, this, &RolloutPanel::stopRequested);
    connect(labels_, &QPushButton::clicked, this, &RolloutPanel::labelsRequested);
    connect(close_, &QPushButton::clicked, this, &RolloutPanel::closeRequested);
    // Starts idle, so only the start button shows from construction.
    showIdle();
}

void RolloutPanel::showOnly(std::initializer_list<QWidget*> parts)
{
    // Every part, cast to QWidget* so the list has one element type, is shown if named in parts
    // and hidden otherwise, so no state depends on what the previous one showed.
    for (QWidget* part : {static_cast<QWidget*>(title_), static_cast<QWidget*>(counts_), static_cast<QWidget*>(last_),
                          static_cast<QWidget*>(start_), static_cast<QWidget*>(stop_), static_cast<QWidget*>(labels_),
                          static_cast<QWidget*>(close_)})
        part->setVisible(std::find(parts.begin(), parts.end(), part) != parts.end());
}

void RolloutPanel::showIdle()
{
    // Only the button, over the page's picture; the card appears with a roll-out.
    setAutoFillBackground(false);
    showOnly({start_});
}

void RolloutPanel::showRunning(const QString& profileName, const QString& counts, const QString& lastResult)
{
    setAutoFillBackground(true);
    title_->setText(tr("Serienkonfiguration: %1").arg(profileName));
    counts_->setText(counts);
    last_->setText(lastResult);
    showOnly({title_, counts_, last_, stop_});
}

void RolloutPanel::showEnded(const QString& profileName, const QString& counts)
{
    setAutoFillBackground(true);
    title_->setText(tr("Serienkonfiguration beendet: %1").arg(profileName));
    counts_->setText(counts);
    // In the ended state the last router's result gives way to this fixed hint.
    last_->setText(tr("Die Etiketten für die konfigurierten Geräte schreibt „Etiketten...“ als PDF."));
    showOnly({title_, counts_, last_, labels_, close_});
}
