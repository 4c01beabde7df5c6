/*
 * Copies the inherited font, sets its weight to bold, applies it back.
 */
#include "editor/StatusLabel.h"

StatusLabel::StatusLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    QFont boldFont = font();
    boldFont.setWeight(QFont::Bold);
    setFont(boldFont);
}
