#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

// A serial number as Code 128 (zint picks the code sets that make it shortest): the
// bars as runs of modules, without the quiet zones.
class SerialBarcode
{
public:
    struct Bar
    {
        int start = 0;   // in modules from the first bar's left edge
        int width = 0;   // in modules
    };

    // nullopt for a serial with a character other than printable ASCII: the upper half
    // of Code 128 is read differently by different scanners.
    static std::optional<SerialBarcode> encode(const QString& serialNumber);
    static bool canCarry(const QString& serialNumber);

    int modules() const { return modules_; }
    const QVector<Bar>& bars() const { return bars_; }

    // The quiet zone on each side, in modules, as the standard asks.
    static constexpr int quietZone = 10;

private:
    int modules_ = 0;
    QVector<Bar> bars_;
};
