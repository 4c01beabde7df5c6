#pragma once

#include <QFrame>

#include <initializer_list>
#include <QString>

class QLabel;
class QPushButton;

// The roll-out on the instruction page: while none runs, a button that starts one;
// while one runs, the profile's name, the counts so far, the last router's result, and
// the button that ends it.
class RolloutPanel : public QFrame
{
    Q_OBJECT

public:
    explicit RolloutPanel(QWidget* parent = nullptr);

    void showIdle();
    void showRunning(const QString& profileName, const QString& counts, const QString& lastResult);
    // A roll-out has ended: its counts stay, with a way to its labels.
    void showEnded(const QString& profileName, const QString& counts);

signals:
    void startRequested();
    void stopRequested();
    void labelsRequested();
    void closeRequested();

private:
    void showOnly(std::initializer_list<QWidget*> parts);

    QLabel* title_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* last_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* labels_ = nullptr;
    QPushButton* close_ = nullptr;
};
