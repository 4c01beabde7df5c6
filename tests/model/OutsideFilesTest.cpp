// Files from outside are read in bounded time and space, whatever the name leads to;
// files written never go through a symbolic link.
#include "model/InputFile.h"
#include "model/OutputFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

class OutsideFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void readsARegularFileWhole();
    void refusesWhatIsNoRegularFileWithoutWaiting_data();
    void refusesWhatIsNoRegularFileWithoutWaiting();
    void refusesAFileOverTheLimit();
    void writesWholeAndReplacesAnOrdinaryFile();
    void neverWritesThroughASymbolicLink();
    void fileWithSecretsIsOwnerOnlyWhateverItReplaces();
    void keepsWhatStandsUnderTheNameWhenAskedTo();

private:
    // One temporary folder serves the whole test object and is removed when it is destroyed. The
    // tests give distinct names to the files they create in it.
    QTemporaryDir directory;
    QString path(const QString& name) const { return directory.filePath(name); }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Returns only the permission bits, read through any link, or 0 when stat fails.
    mode_t modeOf(const QString& name) const
    {
        struct stat status {};
        return ::stat(QFile::encodeName(path(name)).constData(), &status) == 0 ? status.st_mode & 0777 : 0;
    }
    // An empty array also stands for a file that cannot be opened.
    QByteArray read(const QString& name)
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

void OutsideFilesTest::readsARegularFileWhole()
{
    write("config.json", "{\"a\": 1}\n");
    // A link to a regular file is followed and read like the file itself.
    QFile::link(path("config.json"), path("link.json"));
    for (const char* name : {"config.json", "link.json"}) {
        InputFile::Refusal refusal;
        QCOMPARE(InputFile::read(path(name), 1024, refusal), std::optional<QByteArray>("{\"a\": 1}\n"));
        QCOMPARE(refusal.problem, InputFile::Problem::None);
    }
    InputFile::Refusal refusal;
    // A missing file is refused as CannotOpen, not as NotRegularFile.
    QVERIFY(!InputFile::read(path("missing.json"), 1024, refusal));
    QCOMPARE(refusal.problem, InputFile::Problem::CannotOpen);
}

void OutsideFilesTest::refusesWhatIsNoRegularFileWithoutWaiting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("detail");
    // The detail column holds the words the refusal uses to name each kind.
    QTest::newRow("FIFO nobody writes to") << "fifo" << "a FIFO";
    QTest::newRow("link to /dev/zero") << "zero" << "a device";
    QTest::newRow("folder") << "folder" << "a folder";
}

void OutsideFilesTest::refusesWhatIsNoRegularFileWithoutWaiting()
{
    QFETCH(QString, kind);
    QFETCH(QString, detail);
    const QString name = path(kind);
    // The FIFO gets no writer, the link leads to a character device, and the folder is empty. Each
    // must be refused as not regular.
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    else if (kind == "zero")
        QVERIFY(QFile::link("/dev/zero", name));
    else
        QVERIFY(QDir().mkdir(name));
    // A FIFO would block a plain read for ever, /dev/zero fill the memory: the test
    // would hang or be killed instead of failing.
    InputFile::Refusal refusal;
    QVERIFY(!InputFile::read(name, 1024 * 1024, refusal));
    QCOMPARE(refusal.problem, InputFile::Problem::NotRegularFile);
    QCOMPARE(refusal.detail, detail);
    QVERIFY2(InputFile::text(refusal).startsWith("not a regular file but " + detail),
             qPrintable(InputFile::text(refusal)));
}

void OutsideFilesTest::refusesAFileOverTheLimit()
{
    // The limit is inclusive: exactly 1024 bytes are read, and 1025 are refused as TooLarge.
    write("exact", QByteArray(1024, 'a'));
    write("over", QByteArray(1025, 'a'));
    InputFile::Refusal refusal;
    QCOMPARE(InputFile::read(path("exact"), 1024, refusal)->size(), 1024);
    QVERIFY(!InputFile::read(path("over"), 1024, refusal));
    QCOMPARE(refusal.problem, InputFile::Problem::TooLarge);
    write("big", QByteArray(2 * 1024 * 1024, 'a'));
    QVERIFY(!InputFile::read(path("big"), 1024 * 1024, refusal));
    // The refusal text states the limit in MiB, so a limit of 1024 * 1024 reads as "1 MiB".
    QCOMPARE(InputFile::text(refusal), QString("too large: more than 1 MiB"));
}

void OutsideFilesTest::writesWholeAndReplacesAnOrdinaryFile()
{
    write("out.json", "old");
    // Sets mode 0640, owner read-write and group read, so the test can see whether it survives the
    // write.
    QVERIFY(QFile::setPermissions(path("out.json"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ReadGroup));
    OutputFile::Refusal refusal;
    // With the flag false, unlike true in fileWithSecretsIsOwnerOnlyWhateverItReplaces, the file
    // keeps its existing mode.
    QVERIFY(OutputFile::write(path("out.json"), "new", false, refusal));
    QCOMPARE(read("out.json"), QByteArray("new"));
    // An ordinary file keeps its permissions, and no temporary file stays behind.
    QCOMPARE(modeOf("out.json"), mode_t(0640));
    // Hidden files next to the target whose names start with the target's name would be leftovers.
    QCOMPARE(QDir(directory.path()).entryList({".out.json*"}, QDir::Files | QDir::Hidden), QStringList());

    // A missing parent folder is refused as CannotWrite.
    QVERIFY(!OutputFile::write(path("no-such-folder/out.json"), "x", false, refusal));
    QCOMPARE(refusal.problem, OutputFile::Problem::CannotWrite);
}

void OutsideFilesTest::neverWritesThroughASymbolicLink()
{
    // As another user might plant it in a shared folder.
    write("victim", "precious");
    // planted.json becomes a symbolic link to victim.
    QVERIFY(QFile::link(path("victim"), path("planted.json")));
    OutputFile::Refusal refusal;
    QVERIFY(!OutputFile::write(path("planted.json"), "secrets", true, refusal));
    QCOMPARE(refusal.problem, OutputFile::Problem::SymbolicLink);
    QCOMPARE(OutputFile::text(path("planted.json"), refusal),
             path("planted.json") + " is a symbolic link; give the file itself");
    // After the refusal, the target keeps its content and the link still points at it.
    QCOMPARE(read("victim"), QByteArray("precious"));
    QCOMPARE(QFileInfo(path("planted.json")).symLinkTarget(), path("victim"));
    // A link to nowhere is refused alike, and nothing appears where it points.
    QVERIFY(QFile::link(path("nowhere"), path("dangling.json")));
    QVERIFY(!OutputFile::write(path("dangling.json"), "secrets", true, refusal));
    QVERIFY(!QFile::exists(path("nowhere")));
}

void OutsideFilesTest::fileWithSecretsIsOwnerOnlyWhateverItReplaces()
{
    write("shared.json", "old");
    QVERIFY(QFile::setPermissions(path("shared.json"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ReadOther));
    OutputFile::Refusal refusal;
    QVERIFY(OutputFile::write(path("shared.json"), "pin=1234", true, refusal));
    // With the flag true, the replacement is 0600 whatever mode the old file had.
    QCOMPARE(modeOf("shared.json"), mode_t(0600));
    QCOMPARE(read("shared.json"), QByteArray("pin=1234"));
}

void OutsideFilesTest::keepsWhatStandsUnderTheNameWhenAskedTo()
{
    OutputFile::Refusal refusal;
    // Existing::Keep writes when nothing stands under the name, here giving mode 0600.
    QVERIFY(OutputFile::write(path("labels.pdf"), "first", true, refusal, OutputFile::Existing::Keep));
    QCOMPARE(read("labels.pdf"), QByteArray("first"));
    QCOMPARE(modeOf("labels.pdf"), mode_t(0600));

    // A second write under Keep is refused with Exists, and the first content stays.
    QVERIFY(!OutputFile::write(path("labels.pdf"), "second", true, refusal, OutputFile::Existing::Keep));
    QCOMPARE(refusal.problem, OutputFile::Problem::Exists);
    QCOMPARE(OutputFile::text(path("labels.pdf"), refusal), path("labels.pdf") + " exists already");
    QCOMPARE(read("labels.pdf"), QByteArray("first"));
    // A link to nowhere is kept too, and nothing appears where it points.
    QVERIFY(QFile::link(path("nowhere"), path("dangling.pdf")));
    QVERIFY(!OutputFile::write(path("dangling.pdf"), "keys", true, refusal, OutputFile::Existing::Keep));
    // Under Keep, a dangling link is reported as SymbolicLink, not as Exists.
    QCOMPARE(refusal.problem, OutputFile::Problem::SymbolicLink);
    QVERIFY(!QFile::exists(path("nowhere")));
    // Refused or not, no temporary file stays behind.
    QCOMPARE(QDir(directory.path()).entryList({".*.pdf.*"}, QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(OutsideFilesTest)
#include "OutsideFilesTest.moc"
