#pragma once

#include "FreePort.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// What the kesp-cli tests share: running the program as a user does, ports for a
// simulated router that announces itself, and files of their own.

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs kesp-cli with arguments and no input; rawOut, when given, gets stdout and
// stderr as bytes. A run that takes longer than timeoutMs is killed ("timed out").
Run runCli(const QStringList& arguments, int timeoutMs = 30000, QByteArray* rawOut = nullptr);

// A port free for UDP, for a discovery that no simulator serves beside (freeSharedPort()
// gives one for both).
quint16 freeUdpPort();

// The simulator's arguments to serve on port and announce itself there several times a
// second with this firmware.
QStringList announcing(quint16 port, const QString& firmware);

QJsonObject readJson(const QString& fileName);
// The first character in output that would act on a terminal or hide from its reader
// (a control other than the line feed, DEL, C1, a bidirectional control, a separator,
// a tag character), as U+XXXX; empty when there is none.
QString firstHiddenCharacter(const QByteArray& output);
QString lastLine(const QString& text);

// A temporary folder of the test's own.
class CliTestFiles
{
public:
    QString path(const QString& name) const { return directory.filePath(name); }
    // Writes the bytes to a file of that name and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir directory;
};
