/*
 * Helpers that the kesp-cli tests share for running the program and checking its output. runCli
 * starts the built kesp-cli with a clean logging environment and no input, then collects its exit
 * code and both output streams. freeUdpPort and announcing give the ports and simulator arguments
 * for discovery tests, and readJson reads back saved files. firstHiddenCharacter and lastLine
 * inspect what the program printed. CliTestFiles writes inputs into its own temporary folder.
 */
#include "CliTestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QUdpSocket>

Run runCli(const QStringList& arguments, int timeoutMs, QByteArray* rawOut)
{
    QProcess process;
    // As a user runs it: no logging rules of the test environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable is dropped so the program logs as it would for a user, and the tests can expect
    // stderr to hold only the program's own lines.
    environment.remove("QT_LOGGING_RULES");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KESP_CLI), arguments);
    // Closing stdin at once means any read of input sees its end rather than waiting until the
    // timeout.
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // After kill, waiting again reaps the process; exitCode stays -1 and out stays empty for a
        // run that timed out.
        process.waitForFinished();
        run.err = "timed out";
        return run;
    }
    // A crash or kill is reported as -1, so it can never be mistaken for one of the program's own
    // exit codes.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    run.out = QString::fromUtf8(out);
    run.err = QString::fromUtf8(err);
    if (rawOut)
        *rawOut = out + err;
    return run;
}

quint16 freeUdpPort()
{
    QUdpSocket socket;
    // Port 0 lets the system choose; the socket closes on return, so the port is free for the
    // caller to use.
    socket.bind(QHostAddress(QHostAddress::AnyIPv6), 0);
    return socket.localPort();
}

QStringList announcing(quint16 port, const QString& firmware)
{
    return {"--port", QString::number(port), "--announce-port", QString::number(port), "--announce-interval", "0.1",
            "--firmware", firmware};
}

QJsonObject readJson(const QString& fileName)
{
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    // A file that cannot be opened reads as nothing, and the result is then an empty object.
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString firstHiddenCharacter(const QByteArray& output)
{
    const QVector<uint> codePoints = QString::fromUtf8(output).toUcs4();
    for (const uint c : codePoints) {
        const bool hidden = (c < 0x20 && c != '\n') || (c >= 0x7F && c <= 0x9F) || c == 0x200E || c == 0x200F
            || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029
            || (c >= 0xE0000 && c <= 0xE007F) || c == 0xFEFF;
        if (hidden)
            return QString("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper();
    }
    return {};
}

QString lastLine(const QString& text)
{
    // Trimming first drops the final line feed, so "a\nb\n" gives "b"; empty text gives an empty
    // string.
    return text.trimmed().split('\n').last();
}

QString CliTestFiles::write(const QString& name, const QByteArray& bytes) const
{
    QFile file(path(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}
