#include "model/OutputFile.h"

#include "model/OutsideText.h"
#include "model/SystemError.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool fail(OutputFile::Refusal& refusal, OutputFile::Problem problem, const QString& detail = {})
{
    refusal = {problem, detail};
    return false;
}

#ifdef Q_OS_UNIX
// The permissions a new file gets: read and write for everyone the umask leaves.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Moves the file at from to the name to, unless something stands there; 0, or the
// errno. renameat2 does it on the file systems that know the flag (a FAT stick among
// them); where it is unknown, a hard link does the same and the temporary name goes.
int placeWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}
#endif

} // namespace

bool OutputFile::write(const QString& fileName, const QByteArray& bytes, bool ownerOnly, Refusal& refusal,
                       Existing existing)
{
    refusal = {};
    if (QFileInfo(fileName).isSymLink())
        return fail(refusal, Problem::SymbolicLink);
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(fileName);
    mode_t mode = ownerOnly ? mode_t(0600) : newFileMode();
    struct stat present {};
    if (!ownerOnly && ::lstat(path.constData(), &present) == 0 && S_ISREG(present.st_mode))
        mode = present.st_mode & 07777;

    // mkstemp makes the file for us alone (0600), so a secret is never readable by
    // others, not even for a moment.
    const QFileInfo info(fileName);
    QByteArray temporary = QFile::encodeName(info.absolutePath() + QLatin1String("/.") + info.fileName())
                           + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return fail(refusal, Problem::CannotWrite, systemError());
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<std::size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    bool ok = written == bytes.size() && ::fsync(fd) == 0 && ::fchmod(fd, mode) == 0;
    const QString error = ok ? QString() : systemError();
    ok = ::close(fd) == 0 && ok;
    if (ok && existing == Existing::Keep) {
        // The new file takes the name only where nothing stands under it, a link to
        // nowhere included, in one step.
        const int taken = placeWithoutReplacing(temporary, path);
        if (taken == 0)
            return true;
        const QString reason = QString::fromLocal8Bit(std::strerror(taken));
        ::unlink(temporary.constData());
        if (taken == EEXIST)
            return fail(refusal, QFileInfo(fileName).isSymLink() ? Problem::SymbolicLink : Problem::Exists);
        return fail(refusal, Problem::CannotWrite, reason);
    }
    // rename replaces the name itself: were it a symbolic link by now, the link would
    // go, and what it leads to would stay untouched.
    if (ok && ::rename(temporary.constData(), path.constData()) == 0)
        return true;
    const QString reason = error.isEmpty() ? systemError() : error;
    ::unlink(temporary.constData());
    return fail(refusal, Problem::CannotWrite, reason);
#else
    if (existing == Existing::Keep && QFileInfo::exists(fileName))
        return fail(refusal, Problem::Exists);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(refusal, Problem::CannotWrite, file.errorString());
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return fail(refusal, Problem::CannotWrite, file.errorString());
    }
    file.write(bytes);
    if (!file.commit())
        return fail(refusal, Problem::CannotWrite, file.errorString());
    return true;
#endif
}

QString OutputFile::text(const QString& fileName, const Refusal& refusal)
{
    const QString name = OutsideText::visible(fileName);
    switch (refusal.problem) {
    case Problem::None:
        return {};
    case Problem::SymbolicLink:
        return QStringLiteral("%1 is a symbolic link; give the file itself").arg(name);
    case Problem::Exists:
        return QStringLiteral("%1 exists already").arg(name);
    case Problem::CannotWrite:
        return QStringLiteral("cannot write %1: %2").arg(name, refusal.detail);
    }
    return {};
}
