// The roll-out's files: CSV as spreadsheets write and read it, and the report that a
// resumed roll-out reads back.
#include <model/CsvTable.h>
#include <model/RolloutReport.h>
#include <model/UnitsTable.h>

#include <QTemporaryDir>
#include <QtTest>

// Each slot checks one of the roll-out's files end to end: CsvTable on its own, a RolloutReport
// written and then opened again as a resumed roll-out would open it, a UnitsTable read from units
// text, and the digest of a configuration. Reports go into a fresh QTemporaryDir per test, so no
// test sees another's file.
class RolloutFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void readsCsv_data();
    void readsCsv();
    void writtenFieldsReadBack();
    void reportKnowsWhatIsDone();
    void reportListsDoneRoutersInTheOrderOfTheirLatestRows();
    void routerTextIsNeverAFormulaAndReadsBack_data();
    void routerTextIsNeverAFormulaAndReadsBack();
    void reportKeepsItsSeparatorAndByteOrderMark_data();
    void reportKeepsItsSeparatorAndByteOrderMark();
    void unitsRowOverridesTheProfileInTableOrder();
    void digestLeavesTheSecretsOut();
};

// Each row pairs raw text with the records it must read as. The separator is not given but
// detected from the text, so in the second row, whose header has a semicolon, "1,5" stays one
// field.
void RolloutFilesTest::readsCsv_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("records");

    QTest::newRow("comma, LF") << "a,b\n1,2\n" << QList<QStringList>{{"a", "b"}, {"1", "2"}};
    QTest::newRow("semicolon, CRLF, no last line end")
        << "a;b\r\n1,5;2" << QList<QStringList>{{"a", "b"}, {"1,5", "2"}};
    QTest::newRow("quoted separator, quote, line break")
        << "a,b\n\"x,y\",\"er sagte \"\"ja\"\"\nund ging\"\n"
        << QList<QStringList>{{"a", "b"}, {"x,y", "er sagte \"ja\"\nund ging"}};
    QTest::newRow("empty cells and an empty quoted one") << "a,b,c\n,\"\",\n" << QList<QStringList>{{"a", "b", "c"}, {"", "", ""}};
}

void RolloutFilesTest::readsCsv()
{
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, records);
    CsvTable::Problem problem;
    // The separator is the one CsvTable::separatorOf picks, as for a file of unknown origin; a
    // null result means the text was refused, and problem then says where.
    const auto read = CsvTable::parse(text, CsvTable::separatorOf(text), problem);
    QVERIFY(read);
    QCOMPARE(QList<QStringList>(read->begin(), read->end()), records);

    // Three ways a quote can break a record: a quoted field that never closes, a quote inside an
    // unquoted field, and text after a closing quote. Each fault sits in the second record, and
    // problem.record counts from 1, so 2 is expected; the first record "a" is fine.
    for (const QString broken : {"a\n\"b\n", "a\nb\"c\n", "a\n\"b\"c\n"}) {
        QVERIFY(!CsvTable::parse(broken, QLatin1Char(','), problem));
        QCOMPARE(problem.record, 2);
    }
}

// Writing and reading must agree: a field with the separator, with quotes, with a CRLF inside,
// with padding spaces or with nothing at all comes back unchanged.
void RolloutFilesTest::writtenFieldsReadBack()
{
    const QStringList values{"plain", "with,comma", "with \"quotes\"", "two\r\nlines", " padded ", ""};
    CsvTable::Problem problem;
    // Two copies of the same record are joined before parsing. Getting two records back shows that
    // record() ends its own line, and at(1) checks the copy that follows the first.
    const auto read = CsvTable::parse(CsvTable::record(values) + CsvTable::record(values), QLatin1Char(','), problem);
    QVERIFY(read);
    QCOMPARE(int(read->size()), 2);
    QCOMPARE(read->at(1), values);
}

void RolloutFilesTest::reportKnowsWhatIsDone()
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath("report.csv");
    RolloutReport::Refusal refusal;
    {
        RolloutReport report;
        QVERIFY(report.open(fileName, refusal));
        const QDateTime time = QDateTime::currentDateTimeUtc();
        using Result = RolloutReport::Result;
        for (const auto& [serial, result] : std::initializer_list<std::pair<const char*, Result>>{
                 {"RO1", Result::Configured}, {"RO2", Result::Unchanged}, {"RO3", Result::Failed},
                 {"RO4", Result::Configured}, {"RO4", Result::Failed}, {"RO5", Result::Failed},
                 {"RO5", Result::Configured}, {"RO6", Result::Skipped}, {"RO7", Result::Refused}}) {
            // The reason holds a comma, so the rows only read back as nine if it is quoted when
            // written; if an append fails, the refusal's text is printed.
            QVERIFY2(report.append({time, serial, "M", "2.0.0", result, "a reason, with a comma", {"a", "b"}, "-70", {}},
                                   refusal),
                     qPrintable(RolloutReport::text(refusal)));
        }
        // The writing report answers at once for a router it has just written, not only after the
        // file is reopened.
        QVERIFY(report.isDone("RO1"));
    }
    RolloutReport resumed;
    QVERIFY2(resumed.open(fileName, refusal), qPrintable(RolloutReport::text(refusal)));
    // Nine rows were appended, so the header line is not counted.
    QCOMPARE(resumed.rowsRead(), 9);
    QStringList done;
    // RO2 counts as done with Unchanged, while RO3 (Failed), RO6 (Skipped) and RO7 (Refused) do
    // not; RO4 and RO5 each have two rows.
    for (const QString serial : {"RO1", "RO2", "RO3", "RO4", "RO5", "RO6", "RO7"}) {
        if (resumed.isDone(serial))
            done << serial;
    }
    // The last word on a router counts: configured after a failure is done, a failure after
    // being configured is not.
    QCOMPARE(done, QStringList({"RO1", "RO2", "RO5"}));
}

void RolloutFilesTest::reportListsDoneRoutersInTheOrderOfTheirLatestRows()
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath("report.csv");
    RolloutReport::Refusal why;
    RolloutReport report;
    QVERIFY(report.open(fileName, why));
    using Result = RolloutReport::Result;
    const QDateTime time = QDateTime::currentDateTimeUtc();
    for (const auto& [serial, result] : std::initializer_list<std::pair<const char*, Result>>{
             {"RO2", Result::Configured}, {"RO1", Result::Failed}, {"RO3", Result::Unchanged},
             {"RO4", Result::Configured}, {"RO1", Result::Configured}, {"RO2", Result::Configured},
             {"RO4", Result::Failed}}) {
        QVERIFY2(report.append({time, serial, "M", "2.0.0", result, {}, {}, {}, {}}, why),
                 qPrintable(RolloutReport::text(why)));
    }
    RolloutReport resumed;
    QVERIFY2(resumed.open(fileName, why), qPrintable(RolloutReport::text(why)));
    // Routers are ordered by where their latest row sits, not their first. Traced: RO2 is
    // configured at row 1 and again at 6, RO1 fails at 2 and is configured at 5, RO3 is unchanged
    // at 3, and RO4 is configured at 4 but fails at 7, so it drops out. Sorting the latest rows 3,
    // 5 and 6 gives RO3, RO1, RO2.
    QCOMPARE(resumed.doneInOrder(), QStringList({"RO3", "RO1", "RO2"}));
}

// Each row gives text a router reports and the cell the report must store for it. An apostrophe
// goes in front of text a spreadsheet would take as a formula (a start of =, +, - or @), of text
// it would read as a number and alter (20 digits, a leading zero), and of text that already starts
// with an apostrophe. An 11-digit number, plain text and a = later in the text are stored as they
// are.
void RolloutFilesTest::routerTextIsNeverAFormulaAndReadsBack_data()
{
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("cell");

    QTest::newRow("HYPERLINK") << "=HYPERLINK(\"http://example.com/x\",\"Details\")"
                               << "'=HYPERLINK(\"http://example.com/x\",\"Details\")";
    QTest::newRow("plus") << "+1" << "'+1";
    QTest::newRow("minus") << "-2" << "'-2";
    QTest::newRow("at") << "@SUM(A1:A9)" << "'@SUM(A1:A9)";
    QTest::newRow("20 digits") << "12345678901234567890" << "'12345678901234567890";
    QTest::newRow("leading zero") << "0012345" << "'0012345";
    QTest::newRow("apostrophe") << "'=1" << "''=1";
    QTest::newRow("11 digits stay a number") << "12345678901" << "12345678901";
    QTest::newRow("plain") << "RO0001" << "RO0001";
    QTest::newRow("formula later in the text") << "RO=1" << "RO=1";
}

// The router's text goes into every field a router fills. The file is then read back as raw CSV to
// see the stored cells, and last reopened as a report to see the apostrophe is taken off again.
void RolloutFilesTest::routerTextIsNeverAFormulaAndReadsBack()
{
    QFETCH(QString, said);
    QFETCH(QString, cell);
    QTemporaryDir folder;
    const QString fileName = folder.filePath("report.csv");
    RolloutReport::Refusal why;
    {
        RolloutReport report;
        QVERIFY(report.open(fileName, why));
        // The router says it in every field it fills; the reason quotes it, as a refusal
        // does, and begins with what a tab a cell starts with would be.
        QVERIFY(report.append({QDateTime::currentDateTimeUtc(), said, said, said, RolloutReport::Result::Configured,
                               "\t" + said, {said}, "-67", {}},
                              why));
    }
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    CsvTable::Problem problem;
    // A report opened without options is read here with a comma; two records means the header and
    // the one row.
    const auto records = CsvTable::parse(QString::fromUtf8(file.readAll()), QLatin1Char(','), problem);
    QVERIFY(records);
    QCOMPARE(int(records->size()), 2);
    const QStringList& row = records->at(1);
    // Columns are found by name. value() gives an empty string for a missing column (index -1), so
    // a missing column fails the comparison.
    for (const char* column : {"serialNumber", "model", "firmwareRevision", "keysWritten"})
        QCOMPARE(row.value(int(RolloutReport::columns().indexOf(column))), cell);
    // A leading tab is guarded too, so the reason gets the apostrophe even where said alone would
    // not.
    QCOMPARE(row.value(int(RolloutReport::columns().indexOf("reason"))), "'\t" + said);
    // The program's own number stays one.
    QCOMPARE(row.value(int(RolloutReport::columns().indexOf("rssi"))), QString("-67"));

    RolloutReport resumed;
    QVERIFY(resumed.open(fileName, why));
    // Reading back strips the guard, so a resumed roll-out finds the router under its own text.
    QVERIFY(resumed.isDone(said));
    QCOMPARE(resumed.doneInOrder(), QStringList{said});
}

// Every pairing of the two separators with and without a byte order mark.
void RolloutFilesTest::reportKeepsItsSeparatorAndByteOrderMark_data()
{
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("byteOrderMark");
    QTest::newRow("comma") << QChar(',') << false;
    QTest::newRow("semicolon, as a German units table has it") << QChar(';') << false;
    QTest::newRow("semicolon and a byte order mark") << QChar(';') << true;
    QTest::newRow("comma and a byte order mark") << QChar(',') << true;
}

void RolloutFilesTest::reportKeepsItsSeparatorAndByteOrderMark()
{
    QFETCH(QChar, separator);
    QFETCH(bool, byteOrderMark);
    QTemporaryDir folder;
    const QString fileName = folder.filePath("report.csv");
    using Result = RolloutReport::Result;
    const QDateTime time = QDateTime::currentDateTimeUtc();
    RolloutReport::Refusal why;
    {
        RolloutReport report;
        // The third argument says how a new file is written: its separator and whether it starts
        // with a byte order mark.
        QVERIFY(report.open(fileName, why, {separator, byteOrderMark}));
        // The serial "-2" is guarded when written and must come back as "-2" after resuming. The
        // reason holds both separators, so it needs quoting whichever one is used.
        QVERIFY(report.append({time, "-2", "M", "2.0.0", Result::Configured, "a, b; c", {}, {}, {}}, why));
    }
    // Continued with whatever a new one would take: the file keeps its own.
    const QChar other = separator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    RolloutReport resumed;
    QVERIFY2(resumed.open(fileName, why, {other, !byteOrderMark}), qPrintable(RolloutReport::text(why)));
    // separator() reports the separator read from the file. doneInOrder() finding "-2" shows that
    // the first row was parsed with it.
    QCOMPARE(resumed.separator(), separator);
    QCOMPARE(resumed.doneInOrder(), QStringList{"-2"});
    QVERIFY(resumed.append({time, "RO2", "M", "2.0.0", Result::Configured, {}, {}, {}, {}}, why));

    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // A UTF-8 byte order mark is three bytes. It must start the file exactly when the first writer
    // asked for one and appear nowhere else, so the resumed append adds no second mark.
    QCOMPARE(bytes.startsWith(CsvTable::byteOrderMark), byteOrderMark);
    if (byteOrderMark)
        bytes.remove(0, 3);
    QVERIFY(!bytes.contains(CsvTable::byteOrderMark));
    const QString text = QString::fromUtf8(bytes);
    // The header is the column names joined by the file's separator and ended with CRLF.
    QVERIFY(text.startsWith(RolloutReport::columns().join(separator) + "\r\n"));
    CsvTable::Problem problem;
    const auto records = CsvTable::parse(text, separator, problem);
    QVERIFY(records);
    // Three records: the header plus one row from each writer. Every record has a cell per column,
    // empty ones included.
    QCOMPARE(int(records->size()), 3);
    for (const QStringList& record : *records)
        QCOMPARE(record.size(), RolloutReport::columns().size());
    // Column 5 holds the reason, which comes back whole although it contains both separators.
    QCOMPARE(records->at(1).value(5), QString("a, b; c"));
}

void RolloutFilesTest::unitsRowOverridesTheProfileInTableOrder()
{
    const ConfigurationMap profile{{"network.mobile.apn", "firma.example"}, {"wireless.radio0_ap.ssid", "Firma"}};
    UnitsTable::Refusal refusal;
    // The header uses semicolons, and the table keeps that separator.
    const auto units = UnitsTable::fromCsv("serialNumber;wireless.radio0_ap.ssid;network.lan.ipaddr\n"
                                           "RO9;;192.168.9.1\nRO1;Halle A;192.168.1.1\n",
                                           profile, refusal);
    QVERIFY2(units, qPrintable(UnitsTable::text(refusal)));
    // Serials keep the table's order, RO9 before RO1, not a sorted order.
    QCOMPARE(units->serialNumbers(), QStringList({"RO9", "RO1"}));
    QCOMPARE(units->separator(), QChar(';'));
    // An empty cell keeps the profile's value; a router without a row gets the profile.
    QCOMPARE(units->valuesFor(profile, "RO9"),
             ConfigurationMap({{"network.mobile.apn", "firma.example"}, {"wireless.radio0_ap.ssid", "Firma"},
                               {"network.lan.ipaddr", "192.168.9.1"}}));
    // RO1's non-empty cell replaces the profile's SSID.
    QCOMPARE(units->valuesFor(profile, "RO1").value("wireless.radio0_ap.ssid"), QString("Halle A"));
    QCOMPARE(units->valuesFor(profile, "RO5"), profile);
}

void RolloutFilesTest::digestLeavesTheSecretsOut()
{
    const QString plain = "network.lan.ipaddr=192.168.1.1\nwireless.radio0_ap.ssid=Halle\n";
    const QString withSecret = "wireless.radio0_ap.key=geheimschluessel\n" + plain;
    // The WiFi key line is left out of the hash, so adding it changes nothing.
    QCOMPARE(RolloutReport::digest(withSecret), RolloutReport::digest(plain));
    // Line order does not matter: the same two lines in reverse give plain's digest.
    QCOMPARE(RolloutReport::digest(QStringLiteral("wireless.radio0_ap.ssid=Halle\nnetwork.lan.ipaddr=192.168.1.1\n")),
             RolloutReport::digest(plain));
    // A changed value does change the digest.
    QVERIFY(RolloutReport::digest(plain) != RolloutReport::digest(QStringLiteral("network.lan.ipaddr=192.168.1.2\n"
                                                                  "wireless.radio0_ap.ssid=Halle\n")));
    // sha256sum of the two lines
    QCOMPARE(RolloutReport::digest(plain),
             QString::fromLatin1(QCryptographicHash::hash(plain.toUtf8(), QCryptographicHash::Sha256).toHex()));
}

QTEST_GUILESS_MAIN(RolloutFilesTest)
#include "RolloutFilesTest.moc"
