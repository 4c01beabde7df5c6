#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QRadioButton;

// Where the window records what it does to routers: in the PC's own record (the default),
// in a file, in a team's PostgreSQL database (a libpq URI), or nowhere. The choice is the
// setting's text: empty for the default, "-" for nowhere, otherwise a path or a URI.
class RecordSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // The setting as stored, and the PC's own record as shown to the user.
    RecordSettingsDialog(const QString& setting, const QString& defaultRecord, QWidget* parent = nullptr);

    QString setting() const;

    static constexpr char nowhere[] = "-";

private:
    void updateFields();

    QRadioButton* standard_ = nullptr;
    QRadioButton* file_ = nullptr;
    QRadioButton* server_ = nullptr;
    QRadioButton* none_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    QLineEdit* uri_ = nullptr;
};
