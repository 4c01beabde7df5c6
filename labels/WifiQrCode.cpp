#include "labels/WifiQrCode.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace {

// The ECI designator of UTF-8.
constexpr unsigned int utf8Designator = 26;

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::optional<WifiQrCode> WifiQrCode::encode(const QByteArray& bytes)
{
    // Version 0: the smallest that holds the data.
    const std::unique_ptr<QRinput, decltype(&QRinput_free)> input(QRinput_new2(0, QR_ECLEVEL_M), &QRinput_free);
    if (!input)
        return std::nullopt;
    // Without a designator a reader guesses the bytes' character set, and "Büro" in
    // UTF-8 passes for two Japanese characters (zbar reads it so). Plain ASCII needs
    // none, and stays readable to the oldest readers.
    if (!isAscii(bytes) && QRinput_appendECIheader(input.get(), utf8Designator) != 0)
        return std::nullopt;
    if (QRinput_append(input.get(), QR_MODE_8, int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()))
        != 0)
        return std::nullopt;
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeInput(input.get()), &QRcode_free);
    if (!code)
        return std::nullopt;
    WifiQrCode result;
    result.size_ = code->width;
    result.modules_.resize(code->width * code->width);
    // Bit 0 of each byte is the module's colour; the others say what the module is for.
    for (int i = 0; i < code->width * code->width; ++i)
        result.modules_[i] = char(code->data[i] & 1);
    return result;
}
