#pragma once

#include "labels/LabelLayout.h"
#include "labels/LabelRefusal.h"
#include "labels/RouterLabel.h"

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QVector>

#include <optional>

// The labels of many routers as one PDF, page after page in the layout's places, for
// the technician to print (the window opens it in the system's viewer, kesp-cli writes
// it). The whole page is moved by offset (millimetres, right and down) for a printer
// that draws off the stickers.
//
// The file holds WiFi keys: it is readable by its owner only from its first byte, never
// written through a symbolic link, and written whole or not at all. Every label is laid
// out before the file is touched, so a label that cannot be drawn whole leaves nothing.
class LabelSheet
{
public:
    enum class Existing {
        Keep,      // a file under the name is kept and the write refused
        Replace,   // it is replaced (a file dialog asked already, or --force)
    };

    static std::optional<QByteArray> render(const QVector<RouterLabel>& labels, const LabelLayout& layout,
                                            QPointF offset, LabelRefusal& refusal);
    static bool write(const QString& fileName, const QVector<RouterLabel>& labels, const LabelLayout& layout,
                      QPointF offset, Existing existing, LabelRefusal& refusal);
};
