#pragma once

#include <QImage>
#include <QString>
#include <QVector>

// Writes a Windows icon file with one image per size. Qt's own icon writer
// stores a single image, but the program icon group needs all sizes in one
// file; the largest one goes in as PNG, the others as 32-bit bitmaps with
// their mask, which every Windows version reads.
class IcoFile
{
public:
    static bool write(const QString& path, const QVector<QImage>& images);
};
