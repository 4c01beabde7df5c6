#pragma once

#include <QLabel>

// The editor's read-only values (status, model, firmware) in bold, so they stand apart
// from the row labels beside them.
class StatusLabel_ : public QLabel
{
public:
    StatusLabel_(const QString& text, QWidget* parent);
};
