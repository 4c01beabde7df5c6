/*
 * Builds one page-selector entry by passing icon and text straight to QListWidgetItem.
 */
#include "editor/ConfigurationPageSelectionItem_.h"

ConfigurationPageSelectionItem_::ConfigurationPageSelectionItem_(const QIcon& icon,
                                                                 const QString& text)
    : QListWidgetItem(icon, text)
{
}
