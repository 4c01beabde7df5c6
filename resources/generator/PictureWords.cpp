/*
 * Keeps the chosen language in a file-local variable, German until setLanguage changes it; words()
 * picks the matching string and decodes it as UTF-8.
 */
#include "Pictures.h"

#include <QString>

namespace Pictures {

namespace {

Language wordsLanguage = Language::German;

} // namespace

void setLanguage(Language language)
{
    wordsLanguage = language;
}

QString words(const char* german, const char* english)
{
    return QString::fromUtf8(wordsLanguage == Language::German ? german : english);
}

} // namespace Pictures
