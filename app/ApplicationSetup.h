#pragma once

#include <widgets/QtCompat.h>
#include <widgets/WindowLanguage.h>

#include <QString>

class QCoreApplication;

// What the program sets up on its application object.
class ApplicationSetup
{
public:
    // Installs the texts of the window's language in place of those installed before.
    // German: Qt's own German texts (standard buttons, the file dialog, the
    // command-line help) from the given directory, the program's texts being German
    // already. English: the program's English catalogue, compiled in, and Qt's English
    // one from the directory where the system has it (Qt's texts are English without
    // it). A missing German catalogue leaves Qt's English texts and is logged at info
    // level; false is returned when a catalogue the language needs is missing.
    static bool installTranslations(QCoreApplication& application, WindowLanguage::Language language,
                                     const QString& directory = QtCompat::translationsDirectory());
};
