/*
 * Shows one router's recorded events in an upper list and, for the chosen event, how its recorded
 * configuration differs from the present one in a lower list. The constructor fills the event list
 * through the record's callback and keeps each event's id in its row. Changing the current row
 * calls showEvent, which rebuilds the differences and keeps the chosen values and id. The restore
 * button copies those into restore_ and restoredEvent_ and accepts the dialog, so the caller reads
 * them once the dialog has closed.
 */
#include "HistoryDialog.h"

#include <model/ConfigurationFile.h>
#include <model/ConfigurationPayload.h>
#include <model/OutsideText.h>
#include <model/RolloutReport.h>
#include <session/RouterRecord.h>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString actionWord(RecordEvent::Action action)
{
    switch (action) {
    case RecordEvent::Action::Read:
        return HistoryDialog::tr("gelesen");
    case RecordEvent::Action::Write:
        return HistoryDialog::tr("geschrieben");
    case RecordEvent::Action::Restore:
        return HistoryDialog::tr("wiederhergestellt");
    case RecordEvent::Action::FirmwareUpload:
        return HistoryDialog::tr("Firmware übertragen");
    case RecordEvent::Action::Rollout:
        return HistoryDialog::tr("Serienkonfiguration");
    }
    // Reached only for a value outside the named cases; the action column then stays empty.
    return {};
}

} // namespace

HistoryDialog::HistoryDialog(RouterRecord& record, const QString& serialNumber, const ConfigurationMap& present,
                             QWidget* parent)
    : QDialog(parent)
    , record_(record)
    , present_(present)
{
    setObjectName(QStringLiteral("historyDialog"));
    // The serial number passes through OutsideText::visible, as the texts taken from the record do
    // throughout this dialog.
    setWindowTitle(tr("Verlauf von %1").arg(OutsideText::visible(serialNumber)));
    auto* layout = new QVBoxLayout(this);

    events_ = new QTreeWidget(this);
    events_->setObjectName(QStringLiteral("historyEvents"));
    events_->setRootIsDecorated(false);
    events_->setHeaderLabels({tr("Zeit"), tr("Aktion"), tr("Ergebnis"), tr("Geschriebene Werte")});
    RouterRecord::Filter filter;
    filter.serialNumber = serialNumber;
    filter.limit = shownEvents;
    // The record hands matching events to the callback one at a time, at most shownEvents of them,
    // and each becomes a row in the order it arrives.
    record_.events(filter, [this](const RecordEvent& event) {
        auto* item = new QTreeWidgetItem(events_, {event.time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                                                   actionWord(event.action), RolloutReport::resultWord(event.result),
                                                   OutsideText::visible(event.keysWritten.join(QStringLiteral(", ")))});
        // The event's id is kept in the first column's user data, where the currentItemChanged
        // handler reads it back to load that event.
        item->setData(0, Qt::UserRole, event.id);
        // The reason is shown only as a tooltip on the result column, and only when the event
        // recorded one.
        if (!event.reason.isEmpty())
            item->setToolTip(2, OutsideText::visible(event.reason));
    });
    events_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(new QLabel(tr("Was das Konfigurationstool mit diesem Gerät getan hat, das Neueste zuerst:"), this));
    layout->addWidget(events_, 2);

    differences_ = new QTreeWidget(this);
    differences_->setObjectName(QStringLiteral("historyDifferences"));
    differences_->setRootIsDecorated(false);
    differences_->setHeaderLabels({tr("Einstellung"), tr("Jetzt"), tr("Damals")});
    layout->addWidget(new QLabel(tr("Wie sich die Konfiguration des gewählten Ereignisses von der jetzigen "
                                    "unterscheidet (Passwörter werden nicht aufgezeichnet):"),
                                 this));
    layout->addWidget(differences_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(tr("Schließen"));
    restoreButton_ = buttons->addButton(tr("Wiederherstellen"), QDialogButtonBox::AcceptRole);
    restoreButton_->setObjectName(QStringLiteral("historyRestoreButton"));
    restoreButton_->setEnabled(false);
    restoreButton_->setToolTip(tr("Übernimmt die Werte des gewählten Ereignisses in das Formular; "
                                  "„Anwenden“ schreibt sie."));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(restoreButton_, &QPushButton::clicked, this, [this] {
        // The chosen values are copied only on this click, so a dialog closed with "Schließen"
        // leaves restore_ empty.
        restore_ = chosen_;
        restoredEvent_ = chosenEvent_;
        accept();
    });
    layout->addWidget(buttons);
    connect(events_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            showEvent(item->data(0, Qt::UserRole).toLongLong());
    });
    resize(720, 520);
}

void HistoryDialog::showEvent(qint64 id)
{
    // Everything from the previous choice is cleared first, so an event without a recorded
    // configuration leaves an empty list and a disabled restore button.
    differences_->clear();
    chosen_.clear();
    chosenEvent_ = 0;
    restoreButton_->setEnabled(false);
    const auto event = record_.event(id);
    if (!event || !event->configuration())
        return;
    // Only the values a user sets are kept; these are what a restore takes into the form.
    chosen_ = ConfigurationFile::userSet(*event->configuration());
    chosenEvent_ = id;
    // Only the pairs where the event's values differ from the present ones are listed, each with
    // its present and its recorded value.
    const ConfigurationMap changes = ConfigurationPayload::changes(present_, chosen_);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        new QTreeWidgetItem(differences_, {OutsideText::visible(it.key()), OutsideText::visible(present_.value(it.key())),
                                           OutsideText::visible(it.value())});
    }
    differences_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Restoring is offered only when it would change something; an event equal to the present
    // configuration leaves the button off.
    restoreButton_->setEnabled(!changes.isEmpty());
}
