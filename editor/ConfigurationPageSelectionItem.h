#pragma once

#include <QListWidgetItem>

// One entry of the editor's page selector: an icon with the page name below it.
class ConfigurationPageSelectionItem : public QListWidgetItem
{
public:
    ConfigurationPageSelectionItem(const QIcon& icon, const QString& text);
};
