#pragma once

#include <QByteArray>
#include <QVector>

#include <optional>

// A QR code at error correction level M (a scratched label still scans), its bytes in
// 8-bit mode exactly as given, in the smallest version that holds them (libqrencode).
// Bytes beyond ASCII are marked as UTF-8 (ECI 26), so no reader has to guess.
class WifiQrCode
{
public:
    // nullopt when the bytes exceed the largest version.
    static std::optional<WifiQrCode> encode(const QByteArray& bytes);

    // Modules on a side, without the quiet zone.
    int size() const { return size_; }
    bool isDark(int x, int y) const { return modules_[y * size_ + x] != 0; }

    // The quiet zone on each side, in modules, as the standard asks.
    static constexpr int quietZone = 4;

private:
    int size_ = 0;
    QVector<char> modules_;
};
