// Text from outside made safe for a terminal and for JSON: whatever the bytes, the
// terminal form holds no character that acts on the terminal or hides from its reader,
// and the JSON form is valid JSON that reads back to the text.

#include "FuzzCheck.h"

#include "model/OutsideText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <vector>

namespace {

// The code points of a UTF-16 text; a surrogate without its partner is U+FFFD, as it
// arrives at whoever reads the output.
std::vector<char32_t> codePoints(const QString& text)
{
    std::vector<char32_t> points;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            points.push_back(QChar::surrogateToUcs4(unit, text[++i].unicode()));
        else
            points.push_back(QChar::isSurrogate(unit) ? 0xFFFD : unit);
    }
    return points;
}

// Not QString::fromUcs4, which drops a leading U+FEFF as a byte-order mark.
QString fromCodePoints(const std::vector<char32_t>& points)
{
    QString text;
    for (const char32_t c : points) {
        if (QChar::requiresSurrogates(c)) {
            text += QChar(QChar::highSurrogate(c));
            text += QChar(QChar::lowSurrogate(c));
        } else {
            text += QChar(char16_t(c));
        }
    }
    return text;
}

// Checked by a rule of its own rather than isHidden(): such code points must be absent.
bool printable(const QString& text)
{
    for (const char32_t c : codePoints(text)) {
        const QChar::Category category = QChar::category(c);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    // As the program gets text: decoded from UTF-8, and as UTF-16 units of any kind (a
    // surrogate without its partner among them).
    QString units(int(size / 2), Qt::Uninitialized);
    for (int i = 0; i < units.size(); ++i)
        units[i] = QChar(char16_t(data[2 * i] | data[2 * i + 1] << 8));
    for (const QString& text : {QString::fromUtf8(bytes), units}) {
        const QString readable = fromCodePoints(codePoints(text));

        const QString shown = OutsideText::visible(text);
        KESP_FUZZ_CHECK(printable(shown));

        const QString json = OutsideText::jsonString(text);
        KESP_FUZZ_CHECK(printable(json));
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(("[" + json + "]").toUtf8(), &error);
        KESP_FUZZ_CHECK(error.error == QJsonParseError::NoError);
        KESP_FUZZ_CHECK(document.array().at(0).toString() == readable);

        // Qt's own JSON, made safe: valid, printable but for its layout, and the same.
        const QJsonObject object{{readable, readable}};
        const QByteArray safe = OutsideText::jsonSafe(QJsonDocument(object).toJson());
        KESP_FUZZ_CHECK(QJsonDocument::fromJson(safe).object() == object);
        KESP_FUZZ_CHECK(printable(QString::fromUtf8(safe).remove(QLatin1Char('\n'))));
    }
    return 0;
}
