#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A firmware image file as the router takes it: a 64-byte legacy U-Boot header (magic,
// header and data CRC-32, creation time, data size, name, all big-endian) and the data.
// The window only checks the magic; the command-line tool checks the whole header so a
// damaged download is refused before it reaches the router.
class FirmwareImage
{
public:
    static constexpr int headerSize = 64;
    static constexpr quint32 magic = 0x27051956;

    // Reads and checks the file; error() says what is wrong when it is not usable.
    explicit FirmwareImage(const QString& fileName);

    bool isValid() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    QString name() const { return name_; }
    QDateTime created() const { return created_; }
    quint32 dataSize() const { return dataSize_; }
    qint64 fileSize() const { return fileSize_; }
    QByteArray sha256() const { return sha256_; }

private:
    QString error_;
    QString name_;
    QDateTime created_;
    quint32 dataSize_ = 0;
    qint64 fileSize_ = 0;
    QByteArray sha256_;
};
