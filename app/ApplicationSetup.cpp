#include "ApplicationSetup.h"

#include "AppLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

namespace {

// The translators this installs, found again when another language replaces them.
const QLatin1String translatorName("kesp-translator");

// Qt's base catalogue holds the texts of Qt Core, Gui and Widgets; qt_de would pull in
// the catalogues of modules the program does not use.
QString qtCatalogue(WindowLanguage::Language language)
{
    return QStringLiteral("qtbase_") + WindowLanguage::code(language);
}

bool install(QCoreApplication& application, const QString& fileName, const QString& directory = {})
{
    auto* translator = new QTranslator(&application);
    translator->setObjectName(translatorName);
    if (!translator->load(fileName, directory)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace

bool ApplicationSetup::installTranslations(QCoreApplication& application, WindowLanguage::Language language,
                                           const QString& directory)
{
    for (QTranslator* installed : application.findChildren<QTranslator*>(translatorName, Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    WindowLanguage::setInUse(WindowLanguage::Language::German);
    const QString nativeDirectory = QDir::toNativeSeparators(directory);
    if (language == WindowLanguage::Language::German) {
        if (install(application, qtCatalogue(language), directory))
            return true;
        qCInfo(lcApp, "Qt's German texts (%s.qm) are not in %s; standard buttons and dialogs keep Qt's English texts",
               qUtf8Printable(qtCatalogue(language)), qUtf8Printable(nativeDirectory));
        return false;
    }
    // Qt's English catalogue holds little more than its plural forms.
    install(application, qtCatalogue(language), directory);
    if (install(application, WindowLanguage::catalogue(language))) {
        WindowLanguage::setInUse(language);
        return true;
    }
    qCWarning(lcApp, "the window's %s texts (%s) are not in the program; it speaks German",
               qUtf8Printable(WindowLanguage::code(language)), qUtf8Printable(WindowLanguage::catalogue(language)));
    return false;
}
