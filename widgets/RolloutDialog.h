#pragma once

#include "RecentFolders.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;

// Asks what a roll-out takes: the profile (a saved configuration), optionally the units
// table, the report file, and whether each router is written without a click.
class RolloutDialog : public QDialog
{
    Q_OBJECT

public:
    struct Settings
    {
        QString profile;
        QString units;     // empty: every router gets the profile alone
        QString report;
        bool autoApply = false;
    };

    explicit RolloutDialog(QWidget* parent = nullptr);

    Settings settings() const;

private:
    // A line for a file name with its "..." button, which opens the file dialog.
    QLineEdit* fileField(const QString& caption, const QString& filter, RecentFolders::Kind kind, bool save);
    void updateStartButton();

    QLineEdit* profile_ = nullptr;
    QLineEdit* units_ = nullptr;
    QLineEdit* report_ = nullptr;
    QCheckBox* autoApply_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};
