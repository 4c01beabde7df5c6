/*
 * Puts the test process into a fresh network namespace. It first tries a network namespace alone.
 * If that is refused, it makes a user namespace around it, maps the caller's user and group to 0
 * inside, and then brings up the loopback interface through an ioctl on a datagram socket.
 */
#include "OwnNetworkNamespace.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool writeProcFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    // A short write counts as a failure, as does a failed open.
    const bool ok = ::write(fd, text.constData(), text.size()) == text.size();
    ::close(fd);
    return ok;
}

bool bringLoopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The current flags are read first, so that setting IFF_UP keeps the others.
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QString enterOwnNetworkNamespace()
{
    if (::unshare(CLONE_NEWNET) != 0) {
        // Read before unshare: once inside the new user namespace, and until its maps are written,
        // these calls no longer return the outer IDs.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            return QStringLiteral("neither a network nor a user namespace may be made here: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        // Linux only lets an unprivileged process write gid_map after setgroups is denied, so that
        // write goes first. Each map line "0 <id> 1" maps the single ID 0 inside to the caller's
        // ID outside.
        if (!writeProcFile("/proc/self/setgroups", "deny")
            || !writeProcFile("/proc/self/uid_map", QByteArray::number(0) + ' ' + QByteArray::number(uid) + " 1")
            || !writeProcFile("/proc/self/gid_map", QByteArray::number(0) + ' ' + QByteArray::number(gid) + " 1"))
            return QStringLiteral("the user namespace's identity could not be set");
    }
    // A new network namespace starts with lo down, so without this nothing in it could reach ::1.
    if (!bringLoopbackUp())
        return QStringLiteral("the loopback interface of the new namespace could not be brought up");
    return {};
}
