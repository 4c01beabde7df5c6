/*
 * Builds one page-selector entry by passing icon and text straight to QListWidgetItem.
 */
#include "editor/ConfigurationPageSelectionItem.h"

ConfigurationPageSelectionItem::ConfigurationPageSelectionItem(const QIcon& icon,
                                                                 const QString& text)
    : QListWidgetItem(icon, text)
{
}
