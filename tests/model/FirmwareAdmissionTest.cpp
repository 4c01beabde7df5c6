// Which routers the window and kesp-cli configure, by the firmware they announce.
#include "model/FirmwareAdmission.h"

#include <QtTest>

// Registers Verdict with the meta-type system so it can serve as a column type in the data table.
Q_DECLARE_METATYPE(FirmwareAdmission::Verdict)

class FirmwareAdmissionTest : public QObject
{
    Q_OBJECT

private slots:
    void judgesByVersionOrder_data();
    void judgesByVersionOrder();
};

void FirmwareAdmissionTest::judgesByVersionOrder_data()
{
    using Verdict = FirmwareAdmission::Verdict;
    QTest::addColumn<QString>("revision");
    QTest::addColumn<Verdict>("verdict");

    // Every three-number revision below 2.1.0 is Official, whatever its patch number or
    // pre-release. 2.1.0 and above, pre-releases included, is TooNew.
    QTest::newRow("2.0.0") << "2.0.0" << Verdict::Official;
    QTest::newRow("2.0.9") << "2.0.9" << Verdict::Official;
    QTest::newRow("2.0.0-beta2") << "2.0.0-beta2" << Verdict::Official;
    QTest::newRow("1.5.0") << "1.5.0" << Verdict::Official;
    QTest::newRow("2.0.99999") << "2.0.99999" << Verdict::Official;
    QTest::newRow("2.1.0") << "2.1.0" << Verdict::TooNew;
    QTest::newRow("2.1.0-beta1") << "2.1.0-beta1" << Verdict::TooNew;
    QTest::newRow("3.0.0") << "3.0.0" << Verdict::TooNew;
    QTest::newRow("10.0.0") << "10.0.0" << Verdict::TooNew;
    QTest::newRow("3.1.2") << "3.1.2" << Verdict::TooNew;
    // A build suffix makes a revision Unofficial only below 2.1.0. From 2.1.0 on, TooNew is
    // expected instead.
    QTest::newRow("too new development build") << "2.1.0-beta1.3" << Verdict::TooNew;
    QTest::newRow("development build") << "2.0.0-beta2.5" << Verdict::Unofficial;
    QTest::newRow("no digits") << "abc" << Verdict::Unofficial;
    // Text that does not parse as three numbers is Unofficial, so "3.0" is not taken as too new.
    QTest::newRow("two numbers only") << "3.0" << Verdict::Unofficial;
    QTest::newRow("empty") << "" << Verdict::Unofficial;
}

void FirmwareAdmissionTest::judgesByVersionOrder()
{
    QFETCH(QString, revision);
    QFETCH(FirmwareAdmission::Verdict, verdict);
    QCOMPARE(FirmwareAdmission::judge(revision), verdict);
}

QTEST_GUILESS_MAIN(FirmwareAdmissionTest)
#include "FirmwareAdmissionTest.moc"
