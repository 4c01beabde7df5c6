/*
 * Keeps the inherited family and size, changing only the weight to bold.
 */
#include "editor/StatusLabel_.h"

StatusLabel_::StatusLabel_(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    QFont boldFont = font();
    boldFont.setWeight(QFont::Bold);
    setFont(boldFont);
}
