/*
 * Tests OutsideText's three escapers: visible() for showing outside text, jsonString() for a
 * quoted JSON string, and jsonSafe() for JSON bytes that Qt produced. One table of inputs with
 * their expected visible and JSON forms drives two tests: one compares the exact output, the other
 * parses the JSON back. A last test requires jsonSafe output to be printable ASCII plus line
 * breaks that still parses to the same object.
 */
#include "model/OutsideText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class OutsideTextTest : public QObject
{
    Q_OBJECT

private slots:
    void escapesWhatWouldActOnTheReader_data();
    void escapesWhatWouldActOnTheReader();
    void jsonReadsBackToTheText_data();
    void jsonReadsBackToTheText();
    void jsonFromQtIsMadeSafeAndStaysValid();
};

namespace {

// Builds a one-character string from a code point. Above the BMP, the result holds a surrogate
// pair.
QString codePoint(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

void OutsideTextTest::escapesWhatWouldActOnTheReader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("visible");
    QTest::addColumn<QString>("json");
    QTest::newRow("plain text and umlauts") << QString::fromUtf8("Grüße 1.2") << QString::fromUtf8("Grüße 1.2")
                                            << QString::fromUtf8("\"Grüße 1.2\"");
    QTest::newRow("escape sequence and bell") << "\x1b]0;owned\a" << "\\x1b]0;owned\\a" << "\"\\u001b]0;owned\\u0007\"";
    QTest::newRow("line break that would forge a line") << "a\nkesp-cli: ok" << "a\\nkesp-cli: ok"
                                                       << "\"a\\nkesp-cli: ok\"";
    QTest::newRow("backslash cannot fake an escape") << "\\x1b" << "\\\\x1b" << "\"\\\\x1b\"";
    QTest::newRow("DEL") << "a\x7f" << "a\\x7f" << "\"a\\u007f\"";
    QTest::newRow("C1 control sequence introducer") << codePoint(0x9B) + "2J" << "\\x9b2J" << "\"\\u009b2J\"";
    QTest::newRow("right-to-left override") << "a" + codePoint(0x202E) + "b" << "a\\u{202E}b" << "\"a\\u202eb\"";
    QTest::newRow("first strong isolate") << codePoint(0x2068) << "\\u{2068}" << "\"\\u2068\"";
    QTest::newRow("line separator") << codePoint(0x2028) << "\\u{2028}" << "\"\\u2028\"";
    // Beyond the BMP, JSON escapes the character as a surrogate pair, while the emoji in the next
    // row passes through unchanged.
    QTest::newRow("tag character beyond the BMP") << "x" + codePoint(0xE0041) << "x\\u{E0041}"
                                                  << "\"x\\udb40\\udc41\"";
    QTest::newRow("emoji beyond the BMP stays") << codePoint(0x1F600) << codePoint(0x1F600)
                                                << "\"" + codePoint(0x1F600) + "\"";
    // fromUtf8 has already turned each bad byte into U+FFFD, and both outputs keep it.
    QTest::newRow("bytes that were not UTF-8") << QString::fromUtf8("a\xff\xc3") << "a" + QString(2, QChar(0xFFFD))
                                               << "\"a" + QString(2, QChar(0xFFFD)) + "\"";
    QTest::newRow("surrogate without partner") << QString(QChar(0xD800)) + "z" << QString(QChar(0xFFFD)) + "z"
                                               << "\"" + QString(QChar(0xFFFD)) + "z\"";
}

void OutsideTextTest::escapesWhatWouldActOnTheReader()
{
    QFETCH(QString, text);
    QFETCH(QString, visible);
    QFETCH(QString, json);
    QCOMPARE(OutsideText::visible(text), visible);
    QCOMPARE(OutsideText::jsonString(text), json);
}

void OutsideTextTest::jsonReadsBackToTheText_data()
{
    escapesWhatWouldActOnTheReader_data();
}

void OutsideTextTest::jsonReadsBackToTheText()
{
    QFETCH(QString, text);
    QFETCH(QString, json);
    Q_UNUSED(json)
    const QByteArray document = ("[" + OutsideText::jsonString(text) + "]").toUtf8();
    QJsonParseError error{};
    const QString readBack = QJsonDocument::fromJson(document, &error).array().at(0).toString();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // A surrogate without partner cannot travel; it arrives as the replacement character.
    QCOMPARE(readBack, QString(text).replace(QChar(0xD800), QChar(0xFFFD)));
}

void OutsideTextTest::jsonFromQtIsMadeSafeAndStaysValid()
{
    // Mixes DEL, a C1 control, a direction override, a paragraph separator, a tag character beyond
    // the BMP and a line break. The second key starts with an isolate.
    const QString hostile = "a\x7f" + codePoint(0x85) + codePoint(0x202E) + codePoint(0x2029) + codePoint(0xE007F) + "\n";
    const QJsonObject object{{"key", hostile}, {codePoint(0x2066) + "k", "v"}};
    const QByteArray safe = OutsideText::jsonSafe(QJsonDocument(object).toJson(QJsonDocument::Indented));
    for (const char c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        // Printable ASCII and the indentation's line breaks only: everything else was
        // written as an escape.
        QVERIFY2((byte >= 0x20 && byte < 0x7F) || byte == '\n', safe.constData());
    }
    // The escapes lose nothing: parsing gives back the very object Qt serialised.
    QCOMPARE(QJsonDocument::fromJson(safe).object(), object);
}

QTEST_APPLESS_MAIN(OutsideTextTest)
#include "OutsideTextTest.moc"
