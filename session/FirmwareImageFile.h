#pragma once

#include <model/FirmwareImage.h>
#include <model/InputFile.h>

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <memory>
#include <string>
#include <string_view>

// A firmware image file, opened, brought into memory and checked whole before anything
// is sent: the window and kesp-cli read images only through it. Only a regular file is
// read (a FIFO or a device would block or never end). The image is mapped, not copied:
// it goes out straight from the file's pages, which costs neither a copy nor fresh
// zeroed pages (together they took more CPU than TLS itself). A file that cannot be
// mapped is read behind room for the message header, its header checked first so that
// a huge file that is no image is never read into memory.
//
// Reading may wait for the disk; it does all its work on the thread that calls read(),
// and the object may then move to another (it is shared with the link, which keeps it
// until the image has left).
class FirmwareImageFile
{
    Q_DECLARE_TR_FUNCTIONS(FirmwareImageFile)

public:
    // Reads and checks the file; never null.
    static std::shared_ptr<FirmwareImageFile> read(const QString& fileName);

    // Why the file was not read: None when it was (its image may still be unsound).
    const InputFile::Refusal& fileRefusal() const { return refusal_; }
    // What is wrong with the image read; None for a sound one, or when nothing was read.
    FirmwareImage::Problem imageProblem() const
    {
        return refusal_.problem == InputFile::Problem::None ? image_.problem() : FirmwareImage::Problem::None;
    }
    bool isUsable() const { return refusal_.problem == InputFile::Problem::None && image_.isValid(); }
    // Why the image will not be sent, in English for kesp-cli and the logs and in German
    // for the window; empty for a usable one.
    QString refusalText() const;
    QString refusalSentence() const;

    // The header's words on the image (name, creation time, announced size).
    const FirmwareImage& image() const { return image_; }
    qint64 fileSize() const { return fileSize_; }
    // The image's bytes, valid while this object lives.
    std::string_view bytes() const { return bytes_; }
    // True when the bytes are the file's mapped pages; otherwise they stand in
    // message(), behind room for the message header.
    bool mapped() const { return mapped_; }
    std::string takeMessage();

private:
    FirmwareImageFile() : image_(QByteArray()) {}

    QFile file_;
    InputFile::Refusal refusal_;
    FirmwareImage image_;
    qint64 fileSize_ = 0;
    std::string_view bytes_;
    bool mapped_ = false;
    std::string message_;
};
