/*
 * Keeps one folder per Kind in QSettings: folder() reads it with a fallback to home, remember()
 * stores the folder of a chosen file, and suggest() joins a file name onto folder().
 */
#include "RecentFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// One key per Kind so each kind of file keeps its own folder; the final empty return is reached
// only by a value outside the enum.
QString settingsKey(RecentFolders::Kind kind)
{
    using Kind = RecentFolders::Kind;
    switch (kind) {
    case Kind::Configuration:
        return QStringLiteral("folders/configuration");
    case Kind::Firmware:
        return QStringLiteral("folders/firmware");
    case Kind::Table:
        return QStringLiteral("folders/table");
    case Kind::Report:
        return QStringLiteral("folders/report");
    case Kind::Labels:
        return QStringLiteral("folders/labels");
    }
    return {};
}

} // namespace

QString RecentFolders::folder(Kind kind)
{
    const QString folder = QSettings().value(settingsKey(kind)).toString();
    // A folder since removed (a USB stick taken out) starts the dialog at home.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void RecentFolders::remember(Kind kind, const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    // absolutePath drops the file name: "/media/stick/units.csv" stores "/media/stick".
    QSettings().setValue(settingsKey(kind), QFileInfo(fileName).absolutePath());
}

QString RecentFolders::suggest(Kind kind, const QString& name)
{
    // Joins the name onto the folder: home "/home/u" and "report.csv" give "/home/u/report.csv";
    // as folder() falls back to home, there is always a folder.
    return QDir(folder(kind)).filePath(name);
}
