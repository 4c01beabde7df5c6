/*
 * Keeps per-field notes (the field's own tooltip, a changed text, an invalid text) and turns them
 * into the field's tooltip, a dot label beside changed fields, light red for the invalid field and
 * a dot on the icons of pages that hold changes. setChanged replaces the whole set of changed
 * fields, setInvalid keeps at most one flagged field, and clear restores the fields' own tooltips.
 */
#include "editor/FieldNotes.h"

#include "editor/FormParts.h"
#include "widgets/KespColors.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStackedWidget>

namespace {

// The character shown in a field's marker label while the field is changed.
const QChar dot(0x25CF);

// The page's icon with a dot in its upper right corner, in both of its looks.
QIcon withDot(const QIcon& icon)
{
    QIcon marked;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Selected}) {
        // Draws at two sizes and in the normal and selected modes; sizes or modes the icon cannot
        // give are skipped.
        for (const int side : {32, 64}) {
            QPixmap pixmap = icon.pixmap(QSize(side, side), mode);
            if (pixmap.isNull())
                continue;
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            // For a 64-pixel pixmap: radius 8.96, centre at (54.04, 9.96), outline 2 pixels wide,
            // so the dot sits just inside the top right corner.
            const qreal radius = pixmap.width() * 0.14;
            painter.setPen(QPen(Qt::white, pixmap.width() / 32.0));
            painter.setBrush(KespColors::accent);
            painter.drawEllipse(QPointF(pixmap.width() - radius - 1, radius + 1), radius, radius);
            painter.end();
            marked.addPixmap(pixmap, mode);
        }
    }
    return marked;
}

QLabel* markerOf(const QWidget* field)
{
    // The marker is a direct child of the field's parent, found by the name markerName gives; a
    // field without a parent or marker gets null.
    return field->parentWidget() ? field->parentWidget()->findChild<QLabel*>(FormParts::markerName(field),
                                                                             Qt::FindDirectChildrenOnly)
                                 : nullptr;
}

} // namespace

FieldNotes::FieldNotes(QListWidget& pageSelector, QStackedWidget& pageStack)
    : pageSelector_(pageSelector)
    , pageStack_(pageStack)
{
    // The icons are copied when the object is built, so the selector's items must exist by then;
    // markPages leaves any later page alone.
    for (int row = 0; row < pageSelector_.count(); ++row) {
        icons_.append(pageSelector_.item(row)->icon());
        markedIcons_.append(withDot(icons_.last()));
    }
}

void FieldNotes::setChanged(const QMap<QWidget*, std::optional<QString>>& routerValues)
{
    // Takes the new set and keeps the old one, so that fields no longer changed can lose their
    // note below.
    const QMap<QWidget*, std::optional<QString>> before = std::exchange(changed_, routerValues);
    for (auto it = routerValues.cbegin(); it != routerValues.cend(); ++it) {
        remember(it.key());
        // A missing value means the router's value is not shown; an empty one reads "(leer)".
        notes_[it.key()].changed = !it.value()
            ? tr("Geändert, noch nicht angewendet. Der Wert auf dem Gerät wird nicht gezeigt.")
            : tr("Geändert, noch nicht angewendet. Auf dem Gerät: %1")
                  .arg(it.value()->isEmpty() ? tr("(leer)") : *it.value());
        refresh(it.key());
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (routerValues.contains(it.key()))
            continue;
        // The note entry stays, so its saved own tooltip is still there for refresh and clear.
        notes_[it.key()].changed.clear();
        refresh(it.key());
    }
    markPages();
}

void FieldNotes::setInvalid(QWidget* field, const QString& sentence)
{
    // Only one field is flagged at a time: the previous one loses its text and colour. Being a
    // QPointer, invalid_ is null if that widget was destroyed.
    if (invalid_ && invalid_ != field) {
        notes_[invalid_].invalid.clear();
        // Back to the page's colour; an address field's validator colours it again when
        // its own text is incomplete.
        FormParts::setBaseColor(invalid_, invalid_->parentWidget()->palette().color(QPalette::Base));
        refresh(invalid_);
    }
    invalid_ = field;
    if (!field)
        return;
    remember(field);
    notes_[field].invalid = sentence;
    // Again each time: an address field's validator colours it by its text alone,
    // which may be complete and still break a rule.
    FormParts::setBaseColor(field, KespColors::invalidInput);
    refresh(field);
}

void FieldNotes::clear()
{
    // Colours, markers and page icons are reset first, then the own tooltips are restored.
    // Dropping the notes makes the next remember read the tooltip afresh.
    setInvalid(nullptr, {});
    setChanged({});
    // Their own tooltips are theirs again, as they are set from now on.
    for (auto it = notes_.cbegin(); it != notes_.cend(); ++it)
        it.key()->setToolTip(it.value().ownToolTip);
    notes_.clear();
}

QStringList FieldNotes::changedPages() const
{
    QStringList pages;
    // Pages are the outer loop, which gives page order; the break lists each page once.
    for (int page = 0; page < pageStack_.count(); ++page) {
        for (auto it = changed_.cbegin(); it != changed_.cend(); ++it) {
            if (pageOf(it.key()) == page) {
                pages << pageSelector_.item(page)->text();
                break;
            }
        }
    }
    return pages;
}

void FieldNotes::remember(QWidget* field)
{
    // The tooltip is read only at the first note, before refresh has added notes to it.
    if (!notes_.contains(field))
        notes_.insert(field, Note{field->toolTip(), {}, {}});
}

void FieldNotes::refresh(QWidget* field)
{
    const Note& note = notes_[field];
    QStringList parts;
    // Invalid first, then changed, then the field's own tooltip, with a blank line between them;
    // for example, a rule plus an own tip gives "rule\n\ntip".
    for (const QString& part : {note.invalid, note.changed, note.ownToolTip}) {
        if (!part.isEmpty())
            parts << part;
    }
    field->setToolTip(parts.join(QLatin1String("\n\n")));
    if (QLabel* marker = markerOf(field)) {
        const bool changed = !note.changed.isEmpty();
        marker->setText(changed ? QString(dot) : QString());
        QPalette palette = marker->palette();
        palette.setColor(QPalette::WindowText, KespColors::accent);
        marker->setPalette(palette);
        marker->setToolTip(note.changed);
        // Read as a word by a screen reader, not as a dot.
        marker->setAccessibleName(changed ? tr("geändert") : QString());
    }
}

int FieldNotes::pageOf(const QWidget* field) const
{
    for (int page = 0; page < pageStack_.count(); ++page) {
        if (pageStack_.widget(page)->isAncestorOf(field))
            return page;
    }
    // A field outside every page gives -1, which markPages skips.
    return -1;
}

void FieldNotes::markPages()
{
    QVector<bool> marked(pageStack_.count(), false);
    for (auto it = changed_.cbegin(); it != changed_.cend(); ++it) {
        const int page = pageOf(it.key());
        if (page >= 0)
            marked[page] = true;
    }
    for (int page = 0; page < pageSelector_.count() && page < icons_.size(); ++page)
        pageSelector_.item(page)->setIcon(marked[page] ? markedIcons_[page] : icons_[page]);
}
