#pragma once

#include <widgets/QtCompat.h>

#include <QString>

class QCoreApplication;

// What the program sets up on its application object.
class ApplicationSetup
{
public:
    // Installs Qt's own German texts (standard buttons, the file dialog, the
    // command-line help) from the given directory. The program speaks German
    // whatever the system's language is, so the catalogue is German, not the
    // system locale's. Without the file the program runs on with Qt's English
    // texts; that is logged at info level and false is returned.
    static bool installQtTranslations(QCoreApplication& application,
                                      const QString& directory = QtCompat::translationsDirectory());
};
