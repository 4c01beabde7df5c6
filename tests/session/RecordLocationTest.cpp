#include <session/RecordLocation.h>

#include <QtTest>

// What --record takes: a file, or a libpq URI turned into the conninfo pairs Qt's
// PostgreSQL driver passes on, with its password kept apart and masked wherever shown.
class RecordLocationTest : public QObject
{
    Q_OBJECT

private slots:
    void readsFilesAndUris_data();
    void readsFilesAndUris();
    void refusesWhatItCannotPassOn_data();
    void refusesWhatItCannotPassOn();
    void masksPasswordsInAnyText_data();
    void masksPasswordsInAnyText();
};

void RecordLocationTest::readsFilesAndUris_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("destination");
    const QString tail = " connect_timeout='10' fallback_application_name='RecordLocationTest'";
    QTest::newRow("a file") << "records/team.sqlite" << "" << "" << "records/team.sqlite" << "records/team.sqlite";
    QTest::newRow("everything") << "postgresql://anna:s%40c:ret@db.example:5433/kesp?sslmode=require"
                                << "user='anna' host='db.example' port='5433' dbname='kesp' sslmode='require'" + tail
                                << "s@c:ret" << "postgresql://anna:********@db.example:5433/kesp?sslmode=require"
                                << "postgresql://anna@db.example:5433/kesp";
    QTest::newRow("socket folder, password as parameter")
        << "postgres:///kesp?host=%2Fvar%2Frun%2Fpostgresql&password=x%26y"
        << "dbname='kesp' host='/var/run/postgresql'" + tail << "x&y"
        << "postgres:///kesp?host=%2Fvar%2Frun%2Fpostgresql&password=********"
        << "postgresql://@/var/run/postgresql:/kesp";
    QTest::newRow("IPv6 and a second host") << "postgresql://[::1]:5432,db2/kesp"
                                            << "host='::1,db2' port='5432,' dbname='kesp'" + tail << ""
                                            << "postgresql://[::1]:5432,db2/kesp"
                                            << "postgresql://@::1,db2:5432,/kesp";
    QTest::newRow("quote and backslash in a value") << "postgresql://o'ne%5Cil@h/db"
                                                    << "user='o\\'ne\\\\il' host='h' dbname='db'" + tail << ""
                                                    << "postgresql://o'ne%5Cil@h/db" << "postgresql://o'ne\\il@h:/db";
    QTest::newRow("a service of the service file") << "postgresql://?service=team" << "service='team'" + tail << ""
                                                   << "postgresql://?service=team" << "postgresql://@:/";
    QTest::newRow("an application name of its own") << "postgresql://h/db?application_name=bench-3"
                                                    << "host='h' dbname='db' application_name='bench-3' "
                                                       "connect_timeout='10'"
                                                    << "" << "postgresql://h/db?application_name=bench-3"
                                                    << "postgresql://@h:/db";
}

void RecordLocationTest::readsFilesAndUris()
{
    QFETCH(QString, text);
    QFETCH(QString, options);
    QFETCH(QString, password);
    QFETCH(QString, display);
    QFETCH(QString, destination);
    QString why;
    const RecordLocation location = RecordLocation::parse(text, why);
    QCOMPARE(why, QString());
    QCOMPARE(location.kind(), options.isEmpty() ? RecordLocation::Kind::File : RecordLocation::Kind::Server);
    QCOMPARE(location.connectOptions(), options);
    QCOMPARE(location.password(), password);
    QCOMPARE(location.display(), display);
    QCOMPARE(location.destination(), destination);
    if (!password.isEmpty())
        QCOMPARE(location.scrubbed("FATAL: no " + password + " here"), QString("FATAL: no ******** here"));
}

void RecordLocationTest::refusesWhatItCannotPassOn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("why");
    QTest::newRow("empty") << "" << "the record needs a file name or a postgresql:// URI";
    QTest::newRow("another scheme") << "mysql://u:pw@h/db" << "mysql://u:********@h/db: a record is a file or a "
                                                             "postgresql:// URI";
    QTest::newRow("a broken escape") << "postgresql://u:%zz@h/db"
                                     << "postgresql://u:********@h/db: a % that does not start an escape such as %40";
    QTest::newRow("a semicolon") << "postgresql://h/db?options=-c%20a%3Bb"
                                 << "postgresql://h/db?options=-c%20a%3Bb: options holds a ';', which the database "
                                    "driver cannot pass on";
    QTest::newRow("a port that is no number") << "postgresql://h:http/db"
                                              << "postgresql://h:http/db: a port is a number from 1 to 65535";
    QTest::newRow("an unclosed IPv6 address") << "postgresql://[::1/db"
                                              << "postgresql://[::1/db: an IPv6 address without its closing ]";
    QTest::newRow("a parameter without value") << "postgresql://h/db?sslmode"
                                               << "postgresql://h/db?sslmode: a parameter after ? is not NAME=VALUE";
    QTest::newRow("a control character") << "postgresql://h/db?sslmode=require\x1b[2J"
                                         << "postgresql://h/db?sslmode=require\\x1b[2J: a postgresql:// URI holds no "
                                            "control characters";
}

void RecordLocationTest::refusesWhatItCannotPassOn()
{
    QFETCH(QString, text);
    QFETCH(QString, why);
    QString said;
    QCOMPARE(RecordLocation::parse(text, said).kind(), RecordLocation::Kind::None);
    QCOMPARE(said, why);
}

void RecordLocationTest::masksPasswordsInAnyText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    QTest::newRow("in a URI") << "connecting to postgresql://anna:p@ss@db/kesp now"
                              << "connecting to postgresql://anna:********@db/kesp now";
    QTest::newRow("as a parameter") << "postgres://db/kesp?sslmode=require&password=abc&x=1"
                                    << "postgres://db/kesp?sslmode=require&password=********&x=1";
    QTest::newRow("keyword and value") << "host=db password = 'a b\\'c' user=anna"
                                       << "host=db password = ******** user=anna";
    QTest::newRow("no password") << "postgresql://anna@db:5432/kesp" << "postgresql://anna@db:5432/kesp";
}

void RecordLocationTest::masksPasswordsInAnyText()
{
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(RecordLocation::masked(text), masked);
}

QTEST_GUILESS_MAIN(RecordLocationTest)
#include "RecordLocationTest.moc"
