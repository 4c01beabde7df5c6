// The window's English catalogue against the sources as they are now: lupdate, run into
// a copy, finds every text translated and none left over from texts that are gone; the
// translations keep the placeholders their texts fill in; the compiled catalogue is in
// the program.
#include "resources/KespResources.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Entry
{
    QString context;
    QString source;
    QString translation;
    // unfinished (new or not yet translated), obsolete or vanished (its text is gone);
    // empty when done.
    QString type;
};

QList<Entry> entries(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Entry> found;
    QXmlStreamReader xml(&file);
    QString context;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("message"))
            entry = {context, {}, {}, {}};
        else if (xml.name() == QLatin1String("source"))
            entry.source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            entry.type = xml.attributes().value(QLatin1String("type")).toString();
            entry.translation = xml.readElementText();
            found.append(entry);
        }
    }
    return found;
}

QStringList placeholders(const QString& text)
{
    QStringList found;
    static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

} // namespace

class TranslationCatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    void everyWindowTextIsTranslatedAndNoneIsLeftOver();
    void translationsKeepThePlaceholders();
    void compiledCatalogueIsInTheProgram();
};

void TranslationCatalogueTest::everyWindowTextIsTranslatedAndNoneIsLeftOver()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString copy = folder.filePath(QStringLiteral("kesp_en.ts"));
    QVERIFY(QFile::copy(QStringLiteral(KESP_TRANSLATIONS), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    // As the build's kesp-update-translations target runs it.
    QStringList arguments{"-locations", "none", "-source-language", "de", "-target-language", "en"};
    arguments << QStringLiteral(KESP_TRANSLATED_SOURCES).split(QLatin1Char(',')) << "-ts" << copy;
    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(KESP_SOURCE_ROOT));
    lupdate.start(QStringLiteral(KESP_LUPDATE), arguments);
    QVERIFY(lupdate.waitForFinished(60000));
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             lupdate.readAllStandardError().constData());

    const QList<Entry> updated = entries(copy);
    QVERIFY(updated.size() > 300);
    QStringList open;
    for (const Entry& entry : updated) {
        if (!entry.type.isEmpty() || entry.translation.isEmpty())
            open << QStringLiteral("%1 (%2): %3").arg(entry.context, entry.type.isEmpty() ? QStringLiteral("empty") : entry.type,
                                                      entry.source);
    }
    QVERIFY2(open.isEmpty(), qPrintable(QStringLiteral("%1 entries of the English catalogue need work "
                                                       "(cmake --build build --target kesp-update-translations, then "
                                                       "Qt Linguist):\n")
                                            .arg(open.size())
                                        + open.join(QLatin1Char('\n'))));
    // Nothing else changed either: the file in the repository is what lupdate makes of
    // the sources now.
    QCOMPARE(updated.size(), entries(QStringLiteral(KESP_TRANSLATIONS)).size());
}

void TranslationCatalogueTest::translationsKeepThePlaceholders()
{
    QStringList wrong;
    for (const Entry& entry : entries(QStringLiteral(KESP_TRANSLATIONS))) {
        if (placeholders(entry.source) != placeholders(entry.translation))
            wrong << entry.context + QStringLiteral(": ") + entry.source + QStringLiteral(" -> ") + entry.translation;
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TranslationCatalogueTest::compiledCatalogueIsInTheProgram()
{
    initKespResources();
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/translations/kesp_en.qm")));
    // Every entry of the source file made it into the compiled one.
    QStringList missing;
    for (const Entry& entry : entries(QStringLiteral(KESP_TRANSLATIONS))) {
        if (english.translate(entry.context.toUtf8().constData(), entry.source.toUtf8().constData())
            != entry.translation)
            missing << entry.context + QStringLiteral(": ") + entry.source;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TranslationCatalogueTest)
#include "TranslationCatalogueTest.moc"
