#include "CliTestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QUdpSocket>

Run runCli(const QStringList& arguments, int timeoutMs, QByteArray* rawOut)
{
    QProcess process;
    // As a user runs it: no logging rules of the test environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_LOGGING_RULES");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KESP_CLI), arguments);
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = "timed out";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    run.out = QString::fromUtf8(out);
    run.err = QString::fromUtf8(err);
    if (rawOut)
        *rawOut = out + err;
    return run;
}

quint16 freeSharedPort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer server;
        QUdpSocket socket;
        if (server.listen(QHostAddress::LocalHostIPv6, 0) && socket.bind(QHostAddress::AnyIPv6, server.serverPort()))
            return server.serverPort();
    }
    return 0;
}

quint16 freeUdpPort()
{
    QUdpSocket socket;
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
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString lastLine(const QString& text)
{
    return text.trimmed().split('\n').last();
}

QString CliTestFiles::write(const QString& name, const QByteArray& bytes) const
{
    QFile file(path(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}
