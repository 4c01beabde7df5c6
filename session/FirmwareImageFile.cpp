#include "FirmwareImageFile.h"

#include <connect/Framing.h>

#include <limits>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace {

// Touching one byte in each page of a mapped file brings all of it in.
constexpr qint64 pageSize = 4096;

// Maps in every page of a mapped file, reading it from the disk where needed, so that
// the thread that sends it never waits for the disk.
void bringIn(const uchar* mapped, qint64 size)
{
#if defined(MADV_POPULATE_READ)
    // One call does it; faulting the pages in one by one costs more.
    if (madvise(const_cast<uchar*>(mapped), static_cast<std::size_t>(size), MADV_POPULATE_READ) == 0)
        return;
#endif
    const auto* pages = static_cast<const volatile uchar*>(mapped);
    for (qint64 at = 0; at < size; at += pageSize)
        (void)pages[at];
}

// A firmware image is a few MB; what a QByteArray cannot even hold is no image.
constexpr qint64 largestImage = std::numeric_limits<int>::max() / (1024 * 1024) * (1024 * 1024);

FirmwareImage check(std::string_view bytes)
{
    return FirmwareImage(QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size())));
}

} // namespace

std::shared_ptr<FirmwareImageFile> FirmwareImageFile::read(const QString& fileName)
{
    std::shared_ptr<FirmwareImageFile> read(new FirmwareImageFile);
    FirmwareImageFile& f = *read;
    if (!InputFile::open(fileName, f.file_, f.refusal_))
        return read;
    f.fileSize_ = f.file_.size();
    if (f.fileSize_ > largestImage) {
        f.refusal_ = {InputFile::Problem::TooLarge, QString::number(largestImage)};
        return read;
    }
    try {
        if (const uchar* mapped = f.fileSize_ > 0 ? f.file_.map(0, f.fileSize_) : nullptr) {
            bringIn(mapped, f.fileSize_);
            f.bytes_ = std::string_view(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(f.fileSize_));
            f.mapped_ = true;
            f.image_ = check(f.bytes_);
            return read;
        }
        // Not mappable: the header first, and the rest only when it announces exactly
        // what the file holds.
        const QByteArray header = f.file_.read(FirmwareImage::headerSize);
        f.image_ = FirmwareImage(header);
        if (f.image_.problem() == FirmwareImage::Problem::NotAnImage
            || f.image_.problem() == FirmwareImage::Problem::DamagedHeader
            || f.fileSize_ != qint64(FirmwareImage::headerSize) + f.image_.dataSize())
            return read;
        const std::size_t headerRoom = kesp::connect::headerSize;
        f.message_.resize(headerRoom + static_cast<std::size_t>(f.fileSize_));
        std::copy(header.begin(), header.end(), f.message_.begin() + headerRoom);
        const qint64 rest = f.fileSize_ - header.size();
        const qint64 got = f.file_.read(&f.message_[headerRoom + header.size()], rest);
        if (got != rest) {
            f.refusal_ = {InputFile::Problem::CannotRead, got < 0 ? f.file_.errorString()
                                                                  : QStringLiteral("it changed while it was read")};
            f.message_.clear();
            return read;
        }
        f.bytes_ = std::string_view(f.message_).substr(headerRoom);
        f.image_ = check(f.bytes_);
    } catch (const std::bad_alloc&) {
        f.refusal_ = {InputFile::Problem::CannotRead, QStringLiteral("not enough memory")};
        f.message_.clear();
        f.bytes_ = {};
    }
    return read;
}

std::string FirmwareImageFile::takeMessage()
{
    bytes_ = {};
    return std::move(message_);
}

QString FirmwareImageFile::refusalText() const
{
    if (refusal_.problem != InputFile::Problem::None)
        return InputFile::text(refusal_);
    return image_.text(fileSize_);
}

QString FirmwareImageFile::refusalSentence() const
{
    switch (refusal_.problem) {
    case InputFile::Problem::None:
        return image_.sentence();
    case InputFile::Problem::NotRegularFile:
        return tr("Die gewählte Datei ist keine gewöhnliche Datei. Wählen Sie die Firmware-Datei selbst.");
    case InputFile::Problem::TooLarge:
        return tr("Die gewählte Datei ist zu groß für eine Firmware-Datei.");
    case InputFile::Problem::CannotOpen:
    case InputFile::Problem::CannotRead:
        break;
    }
    return tr("Die gewählte Datei kann nicht gelesen werden.");
}
