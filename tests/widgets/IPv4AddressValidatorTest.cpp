/*
 * Checks IPv4AddressValidator, which judges dotted IPv4 text and colours its line edit's Base
 * role. It uses the invalid-input colour for any state short of Acceptable, and the normal colour
 * taken from the field's palette at construction otherwise. Cases cover validate() called
 * directly, text set by the program, typing, disabled fields, resetColor(), and the validator
 * being owned by the line edit it is given.
 */
#include "widgets/IPv4AddressValidator.h"
#include "widgets/KespColors.h"

#include <QLineEdit>
#include <QtTest>

namespace {

// Reads the Base colour for one palette group, the Active group by default.
QColor baseColor(const QLineEdit& field, QPalette::ColorGroup group = QPalette::Active)
{
    return field.palette().color(group, QPalette::Base);
}

} // namespace

class IPv4AddressValidatorTest : public QObject
{
    Q_OBJECT

private slots:
    void validatesAndColours_data();
    void validatesAndColours();
    void programSetTextIsColouredEvenWhenInvalid();
    void userCannotTypeInvalidText();
    void disabledFieldKeepsNormalColour();
    void resetColorRestoresNormalColourAtOnce();
    void normalColourIsTakenFromPaletteAtConstruction();
    void validatorIsOwnedByLineEdit();

private:
    // Set to a colour no style uses, so a hard-coded normal colour would not match it.
    static const QColor customBase;
};

// A base colour no style uses, so that a hard-coded white would be noticed.
const QColor IPv4AddressValidatorTest::customBase(230, 240, 200);

void IPv4AddressValidatorTest::validatesAndColours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowEmpty");
    QTest::addColumn<QValidator::State>("state");

    QTest::newRow("complete") << "192.168.1.1" << false << QValidator::Acceptable;
    // Up to three digits per part are accepted, leading zeros included.
    QTest::newRow("leading zeros") << "010.001.000.255" << false << QValidator::Acceptable;
    QTest::newRow("all zero") << "0.0.0.0" << false << QValidator::Acceptable;
    QTest::newRow("empty") << "" << false << QValidator::Intermediate;
    QTest::newRow("empty allowed") << "" << true << QValidator::Acceptable;
    QTest::newRow("incomplete allowed empty") << "10.0" << true << QValidator::Intermediate;
    QTest::newRow("three parts") << "192.168.1" << false << QValidator::Intermediate;
    QTest::newRow("empty fourth") << "192.168.1." << false << QValidator::Intermediate;
    QTest::newRow("empty fifth") << "1.2.3.4." << false << QValidator::Intermediate;
    // The expected state depends on order: an empty part before the 999 gives Intermediate, while
    // the 999 before an empty part, in the next row, gives Invalid.
    QTest::newRow("empty part before bad one") << "1..999.2" << false << QValidator::Intermediate;
    QTest::newRow("bad part before empty one") << "1.999..2" << false << QValidator::Invalid;
    QTest::newRow("five parts") << "1.2.3.4.5" << false << QValidator::Invalid;
    QTest::newRow("above 255") << "192.168.1.256" << false << QValidator::Invalid;
    QTest::newRow("part too long") << "1234.1.1.1" << false << QValidator::Invalid;
    // Four digits are too many even when their value is 1.
    QTest::newRow("zeros too long") << "0001.1.1.1" << false << QValidator::Invalid;
    QTest::newRow("letter") << "1.2.3.a" << false << QValidator::Invalid;
    QTest::newRow("negative") << "-1.2.3.4" << false << QValidator::Invalid;
    // A lone point counts as empty parts still to be filled in, not as an error.
    QTest::newRow("lone point") << "." << false << QValidator::Intermediate;
}

void IPv4AddressValidatorTest::validatesAndColours()
{
    QFETCH(QString, text);
    QFETCH(bool, allowEmpty);
    QFETCH(QValidator::State, state);

    QLineEdit field;
    // Only parented to the field, not installed with setValidator; calling validate() directly
    // must still colour the field.
    auto* validator = new IPv4AddressValidator(&field, allowEmpty);
    const QColor normal = baseColor(field);
    QVERIFY(normal != KespColors::invalidInput);

    QString input = text;
    // A non-zero cursor position checks that validate() leaves both the text and the position
    // unchanged.
    int pos = 1;
    QCOMPARE(validator->validate(input, pos), state);
    QCOMPARE(input, text);
    QCOMPARE(pos, 1);

    // All three colour groups must get the same colour.
    const QColor expected = state == QValidator::Acceptable ? normal : KespColors::invalidInput;
    QCOMPARE(baseColor(field, QPalette::Active), expected);
    QCOMPARE(baseColor(field, QPalette::Inactive), expected);
    QCOMPARE(baseColor(field, QPalette::Disabled), expected);
}

void IPv4AddressValidatorTest::programSetTextIsColouredEvenWhenInvalid()
{
    QLineEdit field;
    field.setValidator(new IPv4AddressValidator(&field, false));
    const QColor normal = baseColor(field);

    // Text set by the program is kept even though it is invalid, but the colour still follows its
    // state.
    field.setText("192.168.1.256");
    QCOMPARE(field.text(), QString("192.168.1.256"));
    QCOMPARE(baseColor(field), KespColors::invalidInput);

    field.setText("192.168.1.1");
    QCOMPARE(baseColor(field), normal);

    field.setText("192.168");
    QCOMPARE(baseColor(field), KespColors::invalidInput);
}

void IPv4AddressValidatorTest::userCannotTypeInvalidText()
{
    QLineEdit field;
    field.setValidator(new IPv4AddressValidator(&field, false));
    const QColor normal = baseColor(field);

    // Intermediate text can be typed, but it shows the invalid colour.
    QTest::keyClicks(&field, "10.0.0");
    QCOMPARE(field.text(), QString("10.0.0"));
    QCOMPARE(baseColor(field), KespColors::invalidInput);

    QTest::keyClicks(&field, ".1");
    QCOMPARE(field.text(), QString("10.0.0.1"));
    QCOMPARE(baseColor(field), normal);

    // An empty fifth part is only Intermediate, but a filled one is Invalid, and the
    // line edit refuses a keystroke whose result is Invalid.
    QTest::keyClicks(&field, ".");
    QCOMPARE(field.text(), QString("10.0.0.1."));
    QCOMPARE(baseColor(field), KespColors::invalidInput);
    QTest::keyClicks(&field, "9");
    // "10.0.0.1.9" would be Invalid, so the keystroke is refused.
    QCOMPARE(field.text(), QString("10.0.0.1."));

    field.clear();
    QTest::keyClicks(&field, "10.0.0.256");
    // The final 6 would make 256, so only "25" is kept.
    QCOMPARE(field.text(), QString("10.0.0.25"));
}

void IPv4AddressValidatorTest::disabledFieldKeepsNormalColour()
{
    QLineEdit field;
    field.setValidator(new IPv4AddressValidator(&field, false));
    const QColor normal = baseColor(field);
    // While the field is disabled, no validation may change its colour.
    field.setEnabled(false);

    for (const QString& text : {QString("1.2.3.4.5"), QString("192.168"), QString()}) {
        field.setText(text);
        QString input = text;
        int pos = 0;
        field.validator()->validate(input, pos);
        QCOMPARE(baseColor(field, QPalette::Active), normal);
        QCOMPARE(baseColor(field, QPalette::Disabled), normal);
    }

    field.setEnabled(true);
    QString empty;
    int pos = 0;
    // Once enabled again, empty text without allowEmpty is Intermediate and colours the field.
    QCOMPARE(field.validator()->validate(empty, pos), QValidator::Intermediate);
    QCOMPARE(baseColor(field), KespColors::invalidInput);
}

void IPv4AddressValidatorTest::resetColorRestoresNormalColourAtOnce()
{
    QLineEdit field;
    auto* validator = new IPv4AddressValidator(&field, false);
    field.setValidator(validator);
    const QColor normal = baseColor(field);

    field.setText("192.168");
    QCOMPARE(baseColor(field), KespColors::invalidInput);

    // Restores the normal colour at once without changing the text or validating again.
    validator->resetColor();
    QCOMPARE(field.text(), QString("192.168"));
    QCOMPARE(baseColor(field, QPalette::Active), normal);
    QCOMPARE(baseColor(field, QPalette::Inactive), normal);
    QCOMPARE(baseColor(field, QPalette::Disabled), normal);
}

void IPv4AddressValidatorTest::normalColourIsTakenFromPaletteAtConstruction()
{
    QLineEdit field;
    QPalette palette = field.palette();
    // Only the Active group's Base is changed, and the validator is built after the change.
    palette.setColor(QPalette::Active, QPalette::Base, customBase);
    field.setPalette(palette);
    auto* validator = new IPv4AddressValidator(&field, false);
    field.setValidator(validator);

    field.setText("1.2");
    QCOMPARE(baseColor(field), KespColors::invalidInput);
    field.setText("1.2.3.4");
    QCOMPARE(baseColor(field), customBase);
    // The normal colour comes from the Active group, yet it is applied to the Disabled group as
    // well.
    QCOMPARE(baseColor(field, QPalette::Disabled), customBase);

    field.setText("1.2");
    validator->resetColor();
    QCOMPARE(baseColor(field), customBase);
}

void IPv4AddressValidatorTest::validatorIsOwnedByLineEdit()
{
    auto* field = new QLineEdit;
    // The QPointer becomes null when deleting the field deletes its child validator.
    QPointer<QValidator> validator = new IPv4AddressValidator(field, true);
    QCOMPARE(validator->parent(), field);
    delete field;
    QVERIFY(validator.isNull());
}

QTEST_MAIN(IPv4AddressValidatorTest)
#include "IPv4AddressValidatorTest.moc"
