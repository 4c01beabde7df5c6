#pragma once

#include <QLabel>

// The editor's read-only values (status, model, firmware) in bold, so they stand apart
// from the row labels beside them.
class StatusLabel : public QLabel
{
public:
    StatusLabel(const QString& text, QWidget* parent);
};
