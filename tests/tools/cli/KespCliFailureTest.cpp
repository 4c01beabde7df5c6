// kesp-cli when the router or the link fails: deadlines, hostile routers, failed
// connections, and text from outside shown escaped. Against the simulated router.
#include "CliTestSupport.h"
#include "SimulatorProcess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUdpSocket>
#include <QtTest>

class KespCliFailureTest : public QObject
{
    Q_OBJECT

private:
    CliTestFiles files;

private slots:
    void passedAnswerDeadlineEndsTheConfiguration_data();
    void passedAnswerDeadlineEndsTheConfiguration();
    void hostileRouterEndsInBoundedTime_data();
    void hostileRouterEndsInBoundedTime();
    void failedConnectionSaysWhy_data();
    void failedConnectionSaysWhy();
    void textFromTheRouterIsShownEscaped();
    void announcementsAreShownEscapedWithoutDebugLines();
};

void KespCliFailureTest::passedAnswerDeadlineEndsTheConfiguration_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("configuration read") << QStringList{"--no-answer", "SGRQ"} << QStringList{"get"} << 1
                                        << "kesp-cli get: the router did not answer the configuration read within 1 s";
    QTest::newRow("status read") << QStringList{"--no-answer", "STRQ"} << QStringList{"status"} << 1
                                 << "kesp-cli status: the router did not answer the status request within 1 s";
    QTest::newRow("write") << QStringList{"--no-answer", "SSCQ"} << QStringList{"set", "dhcp.lan.start=20"} << 1
                           << "kesp-cli set: the router did not answer the write within 1 s";
    QTest::newRow("configuration read with status 3")
        << QStringList{"--status", "SGRQ:3"} << QStringList{"get"} << 1
        << "kesp-cli get: the router answered the configuration read with status 3";
    QTest::newRow("status read with status 3")
        << QStringList{"--status", "STRQ:3"} << QStringList{"status"} << 4
        << "kesp-cli status: the router answered the status request with status 3";
}

void KespCliFailureTest::passedAnswerDeadlineEndsTheConfiguration()
{
    QFETCH(QStringList, fault);
    QFETCH(QStringList, command);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    SimulatorProcess device(fault);
    QVERIFY(device.start());
    const Run run = runCli(command + QStringList{"--answer-timeout", "1", "--device", device.uri()});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.isEmpty());
    // Said once, after the configuration was ended as "Abbrechen" ends it.
    QCOMPARE(lastLine(run.err), message);
    // Besides it only the line that tells the connection was made.
    QCOMPARE(run.err.trimmed().split('\n').size(), 2);
    QVERIFY2(run.err.startsWith("connected; router certificate SHA-256 "), qPrintable(run.err));
    QCOMPARE(device.events("recv", "LCFG").size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(device.events("close-frame").size(), 1, 5000);
}

void KespCliFailureTest::hostileRouterEndsInBoundedTime_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");   // the last line on stderr starts with it
    QTest::addColumn<QString>("output");    // stdout holds it

    const QString noAnswer = "kesp-cli get: the router did not answer the configuration read within 1 s";
    QTest::newRow("text frames") << QStringList{"--text-answers"} << "get" << 1 << noAnswer << "";
    QTest::newRow("wrong correlation number") << QStringList{"--wrong-correlation"} << "get" << 1 << noAnswer << "";
    QTest::newRow("length that lies") << QStringList{"--lying-length", "1000"} << "get" << 1 << noAnswer << "";
    QTest::newRow("length beyond the client's limit")
        << QStringList{"--lying-length", "32000001"} << "get" << 1
        << "kesp-cli get: the connection to the router was lost" << "";
    // The client refuses the message and closes; whether the deadline or the end of the
    // closing handshake (behind the rest of the message) comes first depends on timing.
    QTest::newRow("message beyond the client's limit")
        << QStringList{"--oversize", "32000001"} << "get" << 1 << "kesp-cli get: the " << "";
    // Floods end as the rows above do; the link's test (tests/session) has them.
    // Survived, and answered all the same.
    QTest::newRow("text, short and unknown frames") << QStringList{"--junk"} << "get" << 0 << "connected;"
                                                    << "network.lan.ipaddr=192.168.1.1\n";
    QTest::newRow("unsolicited answers") << QStringList{"--unsolicited", "20", "--delay", "STRQ:300"} << "status" << 0
                                         << "connected;" << "Port 2 status: connected";
    QTest::newRow("answer dripped a byte at a time") << QStringList{"--drip", "0"} << "get" << 0 << "connected;"
                                                     << "network.lan.ipaddr=192.168.1.1\n";
}

void KespCliFailureTest::hostileRouterEndsInBoundedTime()
{
    QFETCH(QStringList, fault);
    QFETCH(QString, command);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, output);
    SimulatorProcess device(fault);
    QVERIFY(device.start());
    // Bounded: runCli gives up (and fails the test) after 60 s. A router that answers
    // in the end gets a generous deadline: a byte-by-byte answer under a sanitizer on a
    // busy machine may take longer than the 1 s that the faults run into.
    const QString answerTimeout = exitCode == 0 ? "15" : "1";
    const Run run = runCli({command, "--answer-timeout", answerTimeout, "--device", device.uri()}, 60000);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(lastLine(run.err).startsWith(message), qPrintable(run.err));
    QVERIFY2(run.out.contains(output), qPrintable(run.out));
    if (exitCode == 1 && message.contains("did not answer"))
        QTRY_COMPARE_WITH_TIMEOUT(device.events("recv", "LCFG").size(), 1, 5000);
}

void KespCliFailureTest::failedConnectionSaysWhy_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QString>("uri");   // empty: the simulator's
    QTest::addColumn<QString>("cause");
    QTest::newRow("TLS 1.1 only") << QStringList{"--tls", "1.1"} << "" << "outdated TLS version";
    QTest::newRow("upgrade refused") << QStringList{"--refuse-upgrade"} << "" << "refused the connection";
    QTest::newRow("nobody listening") << QStringList{} << "ended" << "refused the connection";
    // An address of the discard prefix (RFC 6666): no route leads there.
    QTest::newRow("no route") << QStringList{} << "wss://[100::1]:5554" << "not reachable";
}

void KespCliFailureTest::failedConnectionSaysWhy()
{
    QFETCH(QStringList, fault);
    QFETCH(QString, uri);
    QFETCH(QString, cause);
    SimulatorProcess device(fault);
    QVERIFY(device.start());
    if (uri == "ended") {
        // The port of a simulator that has ended: nothing listens there any more.
        uri = device.uri();
        device.terminate();
    } else if (uri.isEmpty()) {
        uri = device.uri();
    }
    const Run run = runCli({"get", "--device", uri});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.trimmed().count('\n'), 0);   // one line
    QVERIFY2(run.err.startsWith("kesp-cli get: ") && run.err.contains(cause), qPrintable(run.err));
}

void KespCliFailureTest::textFromTheRouterIsShownEscaped()
{
    // What a router could send to take over the technician's terminal or mislead its
    // reader: a screen clear, a window title, a bell, a carriage return, DEL, a C1
    // control sequence introducer, a right-to-left override, a directional isolate, a
    // tag character beyond the BMP, and bytes that are not UTF-8 (the last an unfinished
    // sequence).
    const QString configuration = files.write(
        "hostile.conf", "network.mobile.apn=\x1b[2J\x1b]0;owned\a\n"
                        "wireless.radio0_ap.ssid=a\rb\xe2\x80\xae\x7f\xc2\x9b\xe2\x81\xa6\xf3\xa0\x81\x81\xff\xfe\xc3\n");
    const QString script = files.write("hostile.status", "interface.eth0.1.address=\x1b[31m10.0.0.7\xe2\x80\xae\n");
    SimulatorProcess device({"--config", configuration, "--status-script", script});
    QVERIFY(device.start());

    QByteArray raw;
    const Run get = runCli({"get", "--device", device.uri()}, 30000, &raw);
    QCOMPARE(get.exitCode, 0);
    QVERIFY2(get.out.contains("network.mobile.apn=\\x1b[2J\\x1b]0;owned\\a\n"), qPrintable(get.out));
    QVERIFY2(get.out.contains(QString("wireless.radio0_ap.ssid=a\\rb\\u{202E}\\x7f\\x9b\\u{2066}\\u{E0041}")
                              + QString(3, QChar(0xFFFD)) + "\n"),
             qPrintable(get.out));
    // Not one control or hidden character but the line ends reached the terminal.
    QVERIFY2(firstHiddenCharacter(raw).isEmpty(), qPrintable(firstHiddenCharacter(raw)));

    // JSON escapes them too, and stays JSON that reads back to what the router sent.
    const Run json = runCli({"get", "--json", "--device", device.uri()}, 30000, &raw);
    QCOMPARE(json.exitCode, 0);
    QVERIFY2(firstHiddenCharacter(raw).isEmpty(), qPrintable(firstHiddenCharacter(raw)));
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(object.value("network.mobile.apn").toString(), QString("\x1b[2J\x1b]0;owned\a"));
    QCOMPARE(object.value("wireless.radio0_ap.ssid").toString(),
             QString::fromUtf8("a\rb\xe2\x80\xae\x7f\xc2\x9b\xe2\x81\xa6\xf3\xa0\x81\x81") + QString(3, QChar(0xFFFD)));

    const Run status = runCli({"status", "--device", device.uri()}, 30000, &raw);
    QCOMPARE(status.exitCode, 0);
    QVERIFY2(status.out.contains("\\x1b[31m10.0.0.7\\u{202E}"), qPrintable(status.out));
    QVERIFY2(firstHiddenCharacter(raw).isEmpty(), qPrintable(firstHiddenCharacter(raw)));
    const Run statusJson = runCli({"status", "--json", "--device", device.uri()}, 30000, &raw);
    QCOMPARE(statusJson.exitCode, 0);
    QVERIFY2(firstHiddenCharacter(raw).isEmpty(), qPrintable(firstHiddenCharacter(raw)));
    QVERIFY(QJsonDocument::fromJson(statusJson.out.toUtf8()).isObject());

    // The old value of a change is the router's too.
    const Run set = runCli({"set", "--device", device.uri(), "network.mobile.apn=web"}, 30000, &raw);
    QCOMPARE(set.exitCode, 0);
    QVERIFY2(set.out.contains("network.mobile.apn: \\x1b[2J\\x1b]0;owned\\a -> web\n"), qPrintable(set.out));
    QVERIFY2(firstHiddenCharacter(raw).isEmpty(), qPrintable(firstHiddenCharacter(raw)));
}

void KespCliFailureTest::announcementsAreShownEscapedWithoutDebugLines()
{
    const quint16 port = freeUdpPort();
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_LOGGING_RULES");
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(KESP_CLI), {"discover", "--first", "--port", QString::number(port)});
    QVERIFY(cli.waitForStarted());
    QUdpSocket sender;
    QTRY_VERIFY_WITH_TIMEOUT((sender.writeDatagram("HGUA \x1b[2J\x1b]0;owned\a KR\b7 2.0.0\x9b", QHostAddress::LocalHostIPv6,
                                                   port),
                              cli.state() == QProcess::NotRunning),
                             10000);
    QCOMPARE(cli.exitCode(), 0);
    const QByteArray out = cli.readAllStandardOutput();
    QVERIFY2(out.startsWith("\\x1b[2J\\x1b]0;owned\\a\tKR\\b7\t2.0.0\xef\xbf\xbd\t"), out.constData());
    QVERIFY(!out.contains('\x1b') && !out.contains('\b') && !out.contains('\a'));
    // With logging left as it is, discovery says nothing but what it heard.
    QCOMPARE(cli.readAllStandardError(), QByteArray());
}

QTEST_GUILESS_MAIN(KespCliFailureTest)
#include "KespCliFailureTest.moc"
