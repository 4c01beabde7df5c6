/*
 * Finds or makes the key and certificate file for a serial number. obtain reads the stored PEM
 * unless renewal is asked for. Otherwise it creates the folder chain and writes a fresh
 * certificate to a private temporary file. It then renames that file over the stored one when
 * renewing, or hard-links it into place and falls back to a file that another process linked
 * first. Failures are thrown as std::runtime_error with the path and the system's reason.
 */
#include "CertificateStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string systemError(const std::string& path)
{
    // Reads errno as it is at the call, so callers that close or unlink first must save and
    // restore it.
    return path + ": " + std::strerror(errno);
}

void makeFolder(const std::string& folder)
{
    struct stat info {};
    // Parents are made before children, and an existing path ends the walk. EEXIST from a
    // concurrent mkdir is accepted.
    if (folder.empty() || ::stat(folder.c_str(), &info) == 0)
        return;
    const std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        makeFolder(folder.substr(0, slash));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error(systemError(folder));
}

// The whole file, or nothing when there is none; never through a symbolic link.
bool readFile(const std::string& path, std::string& contents)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is the first-run case. Any other failure, including a symbolic link
        // refused by O_NOFOLLOW, is thrown.
        if (errno == ENOENT)
            return false;
        throw std::runtime_error(systemError(path));
    }
    contents.clear();
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        contents.append(buffer, static_cast<std::size_t>(n));
    // errno is saved before close can change it and restored for the message.
    const int readError = n < 0 ? errno : 0;
    ::close(fd);
    if (readError != 0) {
        errno = readError;
        throw std::runtime_error(systemError(path));
    }
    return true;
}

std::unique_ptr<SelfSignedCertificate> load(const std::string& path, const std::string& pem)
{
    try {
        return SelfSignedCertificate::fromPem(pem);
    } catch (const std::exception& e) {
        throw std::runtime_error(path + ": not a key and certificate this simulator stored (" + e.what()
                                 + "); remove it or start with --new-certificate");
    }
}

} // namespace

std::string CertificateStore::defaultFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/')
        return std::string(data) + "/kesp-device-sim/certificates";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.local/share/kesp-device-sim/certificates";
    return {};
}

std::string CertificateStore::fileFor(const std::string& serial) const
{
    static const char hex[] = "0123456789ABCDEF";
    std::string name;
    for (const char c : serial) {
        const auto byte = static_cast<unsigned char>(c);
        // Letters, digits, '-' and '_' pass unchanged. Every other byte, '/' and '.' included,
        // becomes %XX: "A/1" is stored as A%2F1.pem.
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '-'
            || byte == '_') {
            name += c;
        } else {
            name += '%';
            name += hex[byte >> 4];
            name += hex[byte & 0x0F];
        }
    }
    return folder_ + "/" + name + ".pem";
}

std::unique_ptr<SelfSignedCertificate> CertificateStore::obtain(const std::string& serial, bool renew) const
{
    const std::string path = fileFor(serial);
    std::string pem;
    if (!renew && readFile(path, pem))
        return load(path, pem);

    makeFolder(folder_);
    auto made = std::make_unique<SelfSignedCertificate>(serial);
    pem = made->pem();
    std::string temporary = path + ".XXXXXX";
    // mkstemp: for the owner alone from the first byte, as the key is in it.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw std::runtime_error(systemError(folder_));
    // A short write counts as failure, and fsync puts the key on disk before the file appears
    // under its name.
    const bool written = ::write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size()) && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        errno = writeError;
        throw std::runtime_error(systemError(temporary));
    }
    // A new one replaces the stored one; otherwise the first of two simulators starting
    // at once stores its own, and the other takes that one instead of its own.
    if (renew) {
        if (::rename(temporary.c_str(), path.c_str()) != 0) {
            const std::string why = systemError(path);
            ::unlink(temporary.c_str());
            throw std::runtime_error(why);
        }
        return made;
    }
    // Unlike rename, link fails with EEXIST when path already exists, so a file stored first is
    // kept. The temporary name is removed in every case.
    const int linked = ::link(temporary.c_str(), path.c_str());
    const int linkError = errno;
    ::unlink(temporary.c_str());
    if (linked == 0)
        return made;
    if (linkError != EEXIST) {
        errno = linkError;
        throw std::runtime_error(systemError(path));
    }
    // Another process linked its file first, so that file is read and returned instead of the one
    // made here.
    if (!readFile(path, pem))
        throw std::runtime_error(path + ": vanished while it was being read");
    return load(path, pem);
}
