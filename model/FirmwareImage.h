#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>

// A firmware image as the router takes it: a 64-byte legacy U-Boot header (magic,
// header and data CRC-32, creation time, data size, name, all big-endian) followed by
// exactly the data it announces. Checked whole before anything is sent, so a damaged
// or truncated download never reaches a router.
class FirmwareImage
{
    Q_DECLARE_TR_FUNCTIONS(FirmwareImage)

public:
    static constexpr int headerSize = 64;
    static constexpr quint32 magic = 0x27051956;

    // In the order they are checked: the first that applies is reported.
    enum class Problem { None, NotAnImage, DamagedHeader, WrongLength, DamagedData };

    explicit FirmwareImage(const QByteArray& bytes);

    bool isValid() const { return problem_ == Problem::None; }
    Problem problem() const { return problem_; }
    // What is wrong, in English for kesp-cli and the logs (text()) and in German for the
    // window (sentence()); empty for a usable image.
    // fileSize: the whole file's, for an image checked by its header alone.
    QString text(qint64 fileSize = -1) const;
    QString sentence() const;

    // From the header; meaningful once the header checksum matched.
    QString name() const { return name_; }
    QDateTime created() const { return created_; }
    quint32 dataSize() const { return dataSize_; }
    qint64 size() const { return size_; }

private:
    Problem problem_ = Problem::None;
    QString name_;
    QDateTime created_;
    quint32 dataSize_ = 0;
    qint64 size_ = 0;
};
