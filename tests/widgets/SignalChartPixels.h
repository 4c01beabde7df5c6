#pragma once

#include "widgets/KespColors.h"

#include <QImage>
#include <QPointF>

// Reading the signal chart's pixels: the trace is the only thing painted in the accent
// colour inside the plot; the scale, the grid and the best-value line are white or grey
// on navy, so "bluish and bright" tells the trace apart even where antialiasing blends
// its edges into the background.
namespace SignalChartPixels {

inline bool isTrace(const QColor& colour)
{
    return colour.blue() > 150 && colour.green() > 100 && colour.red() < 100;
}

// True when a trace pixel lies within a few device pixels of the logical point.
inline bool traceNear(const QImage& shot, const QPointF& logical, qreal ratio)
{
    const int cx = int(logical.x() * ratio);
    const int cy = int(logical.y() * ratio);
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x)
            if (shot.valid(x, y) && isTrace(shot.pixelColor(x, y)))
                return true;
    return false;
}

// True when no trace pixel lies in the logical column x between the logical heights.
inline bool columnFreeOfTrace(const QImage& shot, qreal x, qreal top, qreal bottom, qreal ratio)
{
    const int column = int(x * ratio);
    for (int y = int(top * ratio); y < int(bottom * ratio); ++y)
        if (isTrace(shot.pixelColor(column, y)))
            return false;
    return true;
}

} // namespace SignalChartPixels
