#pragma once

#include <model/ConfigurationMap.h>

#include <QDialog>

#include <optional>

class QPushButton;
class QTreeWidget;
class RouterRecord;

// What the record holds of one router, newest first; choosing an event shows how its
// configuration differs from the router's present one, and "Wiederherstellen" takes its
// values into the form (as if typed; "Anwenden" writes them).
class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    // The newest events a technician looks through.
    static constexpr int shownEvents = 200;

    HistoryDialog(RouterRecord& record, const QString& serialNumber, const ConfigurationMap& present,
                  QWidget* parent = nullptr);

    // After "Wiederherstellen": the values to take (what a user sets, as the event
    // recorded them), and the event's number.
    const std::optional<ConfigurationMap>& restore() const { return restore_; }
    qint64 restoredEvent() const { return restoredEvent_; }

private:
    void showEvent(qint64 id);

    RouterRecord& record_;
    ConfigurationMap present_;
    QTreeWidget* events_ = nullptr;
    QTreeWidget* differences_ = nullptr;
    QPushButton* restoreButton_ = nullptr;
    ConfigurationMap chosen_;
    qint64 chosenEvent_ = 0;
    std::optional<ConfigurationMap> restore_;
    qint64 restoredEvent_ = 0;
};
