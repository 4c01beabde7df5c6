#pragma once

#include <QListWidgetItem>

// One entry of the editor's page selector: an icon with the page name below it.
class ConfigurationPageSelectionItem_ : public QListWidgetItem
{
public:
    ConfigurationPageSelectionItem_(const QIcon& icon, const QString& text);
};
