#include "labels/LabelLayout.h"

#include <QLatin1String>

#include <cmath>

namespace {

const QLatin1String a4Name("a4-3x8");
const QLatin1String rollName("roll-62x29");

} // namespace

LabelLayout LabelLayout::a4Sheet()
{
    LabelLayout layout;
    layout.name_ = a4Name;
    layout.pageSize_ = {210, 297};
    layout.labelSize_ = {70, 37};
    layout.columns_ = 3;
    layout.rows_ = 8;
    // Eight rows of 37 mm leave half a millimetre above and below; the sheet has no
    // margin at the sides.
    layout.firstLabel_ = {0, 0.5};
    layout.edge_ = 0.5;
    // Office printers leave 3 to 4 mm at the sheet's edge unprinted, where the outer
    // labels end.
    layout.margin_ = 4;
    layout.preferredWifiCodeSide_ = 21;
    layout.barcodeHeight_ = 7;
    layout.largestTextSize_ = 9;
    layout.smallestTextSize_ = 6;
    return layout;
}

LabelLayout LabelLayout::roll()
{
    LabelLayout layout;
    layout.name_ = rollName;
    layout.pageSize_ = {62, 29};
    layout.labelSize_ = {62, 29};
    layout.columns_ = 1;
    layout.rows_ = 1;
    layout.firstLabel_ = {0, 0};
    layout.edge_ = 0.5;
    // Label printers print to within 1.5 mm of a die-cut label's edge.
    layout.margin_ = 2;
    layout.preferredWifiCodeSide_ = 17;
    layout.barcodeHeight_ = 5;
    layout.largestTextSize_ = 8;
    layout.smallestTextSize_ = 5.5;
    return layout;
}

std::optional<LabelLayout> LabelLayout::named(QStringView name)
{
    const QString text = name.toString();
    if (text == a4Name)
        return a4Sheet();
    if (text == rollName)
        return roll();
    return std::nullopt;
}

QStringList LabelLayout::names()
{
    return {a4Name, rollName};
}

std::optional<QPointF> LabelLayout::parseOffset(QStringView text)
{
    const QStringList parts = text.toString().split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    double values[2] = {};
    for (int i = 0; i < 2; ++i) {
        const QString part = parts[i].trimmed();
        // toDouble takes "inf", "nan" and exponents; an offset is plain digits.
        for (const QChar c : part) {
            if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('+'))
                return std::nullopt;
        }
        bool ok = false;
        values[i] = part.toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QPointF offset(values[0], values[1]);
    if (!offsetAllowed(offset))
        return std::nullopt;
    return offset;
}

bool LabelLayout::offsetAllowed(QPointF offset)
{
    return std::isfinite(offset.x()) && std::isfinite(offset.y()) && std::abs(offset.x()) <= largestOffset
           && std::abs(offset.y()) <= largestOffset;
}

QPointF LabelLayout::labelOrigin(int indexOnPage) const
{
    const int row = indexOnPage / columns_;
    const int column = indexOnPage % columns_;
    return {firstLabel_.x() + column * labelSize_.width(), firstLabel_.y() + row * labelSize_.height()};
}
