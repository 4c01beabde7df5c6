#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QMap>
#include <QPointer>
#include <QString>

#include <optional>
#include <QVector>

class QListWidget;
class QStackedWidget;
class QWidget;

// What the editor notes on its fields, so that the technician sees where the form
// stands before anything is written:
// - a field the user changed gets a quiet dot beside it and its page a dot on its icon,
//   until it is applied or discarded; hovering it tells the router's value;
// - a field whose value breaks a rule turns light red and says the rule when hovered.
// A field's own tooltip (what an option does) stays, the notes come after it.
class FieldNotes
{
    Q_DECLARE_TR_FUNCTIONS(FieldNotes)

public:
    FieldNotes(QListWidget& pageSelector, QStackedWidget& pageStack);

    // The fields that differ from the router, each with the router's value as the form
    // shows it (empty for a secret, which is never shown).
    void setChanged(const QMap<QWidget*, std::optional<QString>>& routerValues);
    // The field that breaks a rule, and the rule in German; nullptr for none.
    void setInvalid(QWidget* field, const QString& sentence);
    void clear();

    int changedCount() const { return int(changed_.size()); }
    // The pages that hold changed fields, in page order.
    QStringList changedPages() const;

private:
    struct Note
    {
        QString ownToolTip;
        QString changed;
        QString invalid;
    };

    void remember(QWidget* field);
    void refresh(QWidget* field);
    int pageOf(const QWidget* field) const;
    void markPages();

    QListWidget& pageSelector_;
    QStackedWidget& pageStack_;
    // Each page's icon, and the same with the dot.
    QVector<QIcon> icons_;
    QVector<QIcon> markedIcons_;
    QHash<QWidget*, Note> notes_;
    QMap<QWidget*, std::optional<QString>> changed_;
    QPointer<QWidget> invalid_;
};
