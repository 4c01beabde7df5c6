/*
 * Reads or opens a file named by the user and refuses anything that is not a regular file or is
 * larger than a limit. Each refusal lands in a Refusal, and text() turns it into English. read()
 * uses open() first. On Unix, open() checks the name with stat, opens without blocking, then
 * checks the opened descriptor with fstat, so the decision rests on what was actually opened.
 * Elsewhere, QFileInfo and QFile do the checks. On Unix, read() reads through the descriptor up to
 * end of file instead of trusting the reported size.
 */
#include "model/InputFile.h"

#include "model/SystemError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Problem = InputFile::Problem;

// Returns false so that a caller can refuse and return in one statement; fail() does the same for
// read()'s optional.
bool refuse(InputFile::Refusal& refusal, Problem problem, const QString& detail)
{
    refusal = {problem, detail};
    return false;
}

std::optional<QByteArray> fail(InputFile::Refusal& refusal, Problem problem, const QString& detail)
{
    refuse(refusal, problem, detail);
    return std::nullopt;
}

#ifdef Q_OS_UNIX
// Gives the detail that NotRegularFile carries, phrased to follow "but" in text().
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("something else than a file");
}

#endif

} // namespace

bool InputFile::open(const QString& fileName, QFile& file, Refusal& refusal)
{
    // Cleared first, so a success leaves Problem::None behind.
    refusal = {};
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(fileName);
    // A socket cannot be opened at all; said as what it is, not as the error open gives.
    struct stat status {};
    // When stat fails (no such file, no permission), the code goes on, and the open below reports
    // the system's reason.
    if (::stat(path.constData(), &status) == 0 && !S_ISREG(status.st_mode))
        return refuse(refusal, Problem::NotRegularFile, kindOf(status.st_mode));
    // Without blocking: a FIFO that took the place of the file meanwhile is refused
    // below instead of waiting for a writer.
    const int descriptor = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return refuse(refusal, Problem::CannotOpen, systemError());
    // With AutoCloseHandle the QFile owns the descriptor, so it is closed when the QFile is closed
    // or destroyed, on the refusals below as well.
    file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // fstat judges the file actually opened, whatever the name points to by now.
    if (::fstat(descriptor, &status) != 0)
        return refuse(refusal, Problem::CannotRead, systemError());
    if (!S_ISREG(status.st_mode))
        return refuse(refusal, Problem::NotRegularFile, kindOf(status.st_mode));
    return true;
#else
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile())
        return refuse(refusal, Problem::NotRegularFile, info.isDir() ? QStringLiteral("a folder")
                                                                      : QStringLiteral("something else than a file"));
    file.setFileName(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(refusal, Problem::CannotOpen, file.errorString());
    return true;
#endif
}

std::optional<QByteArray> InputFile::read(const QString& fileName, qint64 limit, Refusal& refusal)
{
    QFile file;
    if (!open(fileName, file, refusal))
        return std::nullopt;
    // A quick refusal from the reported size before anything is read.
    if (file.size() > limit)
        return fail(refusal, Problem::TooLarge, QString::number(limit));
#ifdef Q_OS_UNIX
    // The size said is not trusted: the file may grow while it is read.
    QByteArray bytes;
    // One byte more than expected, capped at limit + 1. A 10-byte file with limit 100 gets 11
    // bytes, reads 10, then reads 0 and stops at 10.
    bytes.resize(static_cast<int>(qMin<qint64>(file.size(), limit) + 1));
    qint64 got = 0;
    for (;;) {
        // A full buffer means the file was at least as long as expected. With limit 100 the buffer
        // grows 11, 22, 44, 88, 101, and filling 101 bytes proves the file is over the limit.
        if (got == bytes.size()) {
            if (got > limit)
                return fail(refusal, Problem::TooLarge, QString::number(limit));
            bytes.resize(static_cast<int>(qMin<qint64>(bytes.size() * 2, limit + 1)));
        }
        const ssize_t n = ::read(file.handle(), bytes.data() + got, static_cast<std::size_t>(bytes.size() - got));
        // A read interrupted by a signal is retried, not taken as an error.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(refusal, Problem::CannotRead, systemError());
        // End of file.
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit)
        return fail(refusal, Problem::TooLarge, QString::number(limit));
    bytes.resize(static_cast<int>(got));
    return bytes;
#else
    // One byte more than the limit tells an oversized file from one exactly at the limit.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return fail(refusal, Problem::TooLarge, QString::number(limit));
    return bytes;
#endif
}

QString InputFile::text(const Refusal& refusal)
{
    switch (refusal.problem) {
    case Problem::None:
        return {};
    case Problem::CannotOpen:
    case Problem::CannotRead:
        return QStringLiteral("cannot read it: %1").arg(refusal.detail);
    case Problem::NotRegularFile:
        return QStringLiteral("not a regular file but %1; give the file itself").arg(refusal.detail);
    case Problem::TooLarge: {
        // The detail holds the limit as a decimal number: 8388608 gives "more than 8 MiB", and
        // 1000 gives "more than 1000 bytes".
        const qint64 limit = refusal.detail.toLongLong();
        constexpr qint64 mebibyte = 1024 * 1024;
        return limit % mebibyte == 0 ? QStringLiteral("too large: more than %1 MiB").arg(limit / mebibyte)
                                     : QStringLiteral("too large: more than %1 bytes").arg(limit);
    }
    }
    return {};
}
