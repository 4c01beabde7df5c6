#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The language the window speaks. German is the language every text is written in and
// the default on every system; English comes from the translation compiled into the
// program. Chosen on "Erweitert" and remembered in the user's settings, or for one run
// with --language; never taken from the system's locale (a German PC is often used by
// someone who reads English, and the reverse). Logs and kesp-cli stay English whatever
// is chosen.
class WindowLanguage
{
public:
    enum class Language { German, English };

    // In the order the choice lists them.
    static QList<Language> all();
    // "de", "en": what --language takes and the setting holds.
    static QString code(Language language);
    static std::optional<Language> fromCode(QStringView code);
    // The language's name in itself, which whoever reads it finds whatever the window
    // speaks now.
    static QString ownName(Language language);
    // The program's catalogue of the language (a resource), empty for German, whose
    // texts are in the program itself.
    static QString catalogue(Language language);

    // The choice in the user's settings; German when there is none or it is not one.
    static Language remembered();
    static void remember(Language language);

    // Where the pictures with words in the language in use are: ":Images/" for German,
    // ":Images/en/" for English. Pictures without words are in ":Images/" only.
    static QString pictures();

    // The language whose texts are installed now (ApplicationSetup says so).
    static Language inUse();
    static void setInUse(Language language);

    // A text written with QT_TRANSLATE_NOOP in the given language, whichever is in use:
    // what is said about a choice is said in the language chosen.
    static QString translated(Language language, const char* context, const char* sourceText);
};
