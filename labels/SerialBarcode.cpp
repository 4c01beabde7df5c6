/*
 * Turns a serial number into Code 128 bars with zint, reading the bar positions back from zint's
 * vector output and converting them into whole modules.
 */
#include "labels/SerialBarcode.h"

#include "labels/LabelsLog.h"

#include <zint.h>

#include <cmath>
#include <memory>

bool SerialBarcode::canCarry(const QString& serialNumber)
{
    // An empty serial has nothing to encode; any other serial must lie entirely within 0x20 to
    // 0x7E.
    if (serialNumber.isEmpty())
        return false;
    for (const QChar c : serialNumber) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

std::optional<SerialBarcode> SerialBarcode::encode(const QString& serialNumber)
{
    if (!canCarry(serialNumber))
        return std::nullopt;
    const std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol)
        return std::nullopt;
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;   // the label sets the serial itself, in its own font
    symbol->scale = 1;
    // toLatin1 loses nothing here, since canCarry has admitted only ASCII.
    const QByteArray ascii = serialNumber.toLatin1();
    // The vector output is the public way to the bars; at scale 1 a module is 2 units.
    const int status = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(ascii.constData()), int(ascii.size()), 0);
    // A zint error, or output without a vector or modules, counts as a serial that cannot be
    // encoded.
    if (status >= ZINT_ERROR || !symbol->vector || symbol->width <= 0) {
        qCWarning(lcLabels) << "Code 128 refused a serial number:" << symbol->errtxt;
        return std::nullopt;
    }
    // The units per module are derived rather than assumed. For example, a vector 90 units wide
    // for 45 modules gives 2, so a bar at x 22 and 4 wide becomes start 11 and width 2.
    const double unitsPerModule = double(symbol->vector->width) / symbol->width;
    SerialBarcode result;
    result.modules_ = symbol->width;
    for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next)
        result.bars_.push_back({int(std::lround(rect->x / unitsPerModule)), int(std::lround(rect->width / unitsPerModule))});
    return result;
}
