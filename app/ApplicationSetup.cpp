#include "ApplicationSetup.h"

#include "AppLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

namespace {

// Qt's base catalogue holds the texts of Qt Core, Gui and Widgets; qt_de would pull
// in the catalogues of modules the program does not use.
const QLatin1String qtCatalogue("qtbase_de");

} // namespace

bool ApplicationSetup::installQtTranslations(QCoreApplication& application, const QString& directory)
{
    auto* translator = new QTranslator(&application);
    if (!translator->load(qtCatalogue, directory)) {
        qCInfo(lcApp, "Qt's German texts (%s.qm) are not in %s; standard buttons and dialogs keep Qt's English texts",
               qUtf8Printable(qtCatalogue), qUtf8Printable(QDir::toNativeSeparators(directory)));
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
