/*
 * Maps each window language to its code, own name, catalogue and picture folder, and keeps the
 * language in use in one file-wide value read by inUse and pictures and written by setInUse.
 * Settings store only the code: remember writes it, and remembered reads it back through fromCode,
 * falling back to German. translated loads its own translator on each call, so it works whichever
 * catalogue is installed.
 */
#include "WindowLanguage.h"

#include <QSettings>
#include <QTranslator>

namespace {

const QString settingKey = QStringLiteral("window/language");

// Stays German until setInUse is called, so pictures gives ":Images/" before then.
WindowLanguage::Language languageInUse = WindowLanguage::Language::German;

} // namespace

QList<WindowLanguage::Language> WindowLanguage::all()
{
    return {Language::German, Language::English};
}

QString WindowLanguage::code(Language language)
{
    switch (language) {
    case Language::German:
        return QStringLiteral("de");
    case Language::English:
        return QStringLiteral("en");
    }
    return {};
}

std::optional<WindowLanguage::Language> WindowLanguage::fromCode(QStringView code)
{
    for (const Language language : all()) {
        // Case-insensitive, so "EN" gives English.
        if (code.compare(WindowLanguage::code(language), Qt::CaseInsensitive) == 0)
            return language;
    }
    return std::nullopt;
}

QString WindowLanguage::ownName(Language language)
{
    switch (language) {
    case Language::German:
        return QStringLiteral("Deutsch");
    case Language::English:
        return QStringLiteral("English");
    }
    return {};
}

QString WindowLanguage::catalogue(Language language)
{
    if (language == Language::German)
        return {};
    return QStringLiteral(":/translations/kesp_%1.qm").arg(code(language));
}

QString WindowLanguage::pictures()
{
    if (languageInUse == Language::German)
        return QStringLiteral(":Images/");
    return QStringLiteral(":Images/%1/").arg(code(languageInUse));
}

WindowLanguage::Language WindowLanguage::remembered()
{
    return fromCode(QSettings().value(settingKey).toString()).value_or(Language::German);
}

void WindowLanguage::remember(Language language)
{
    QSettings().setValue(settingKey, code(language));
}

WindowLanguage::Language WindowLanguage::inUse()
{
    return languageInUse;
}

void WindowLanguage::setInUse(Language language)
{
    languageInUse = language;
}

QString WindowLanguage::translated(Language language, const char* context, const char* sourceText)
{
    QTranslator translator;
    // German skips loading, since its catalogue path is empty.
    if (language != Language::German && translator.load(catalogue(language))) {
        const QString text = translator.translate(context, sourceText);
        // An untranslated text comes back empty, so the source text is used instead.
        if (!text.isEmpty())
            return text;
    }
    return QString::fromUtf8(sourceText);
}
