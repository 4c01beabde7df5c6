#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers the window's message boxes as a user would: a question with the given
// button, any other box with OK. Polls for them, since they run nested event loops
// inside the window's slots. Remembers what each box said.
class MessageBoxAnswerer : public QObject
{
public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton questionAnswer = QMessageBox::Yes)
        : answer(questionAnswer)
    {
        QObject::connect(&poll, &QTimer::timeout, this, [this] { answerVisibleBox(); });
        poll.start(20);
    }

    // Called with each box's title and text before it is answered.
    std::function<void(const QString& title, const QString& text)> onBox;
    // Called with each box before it is answered.
    std::function<void(QMessageBox& box)> onBoxShown;

    QStringList titles;
    QStringList texts;
    // The button each box would press on Enter.
    QList<QMessageBox::StandardButton> defaults;
    // Each box's buttons and what they read, the mnemonic marker (&) taken out.
    QList<QMap<QMessageBox::StandardButton, QString>> buttonTexts;

private:
    void answerVisibleBox()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || answered.contains(box))
                continue;
            answered.append(box);
            titles.append(box->windowTitle());
            texts.append(box->text());
            defaults.append(box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton);
            QMap<QMessageBox::StandardButton, QString> labels;
            for (QAbstractButton* shown : box->buttons())
                labels.insert(box->standardButton(shown), shown->text().remove(QLatin1Char('&')));
            buttonTexts.append(labels);
            if (onBox)
                onBox(box->windowTitle(), box->text());
            if (onBoxShown)
                onBoxShown(*box);
            QAbstractButton* button = box->button(answer);
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (button)
                button->click();
        }
    }

    QMessageBox::StandardButton answer;
    QTimer poll;
    QList<QPointer<QMessageBox>> answered;
};
