#pragma once

#include "model/SignalQuality.h"

#include <QColor>

// The colours the program paints itself, shared by the widgets and the editor so that
// a field marked wrong or a selected page looks the same everywhere.
namespace KespColors {

// Background of a field whose text is not (yet) acceptable.
inline const QColor invalidInput(253, 206, 206);
// Selected page icons and the filled part of the install progress bar.
inline const QColor accent(29, 187, 247);
// The empty track of the install progress bar, the navy of the picture band.
inline const QColor progressTrack(15, 29, 46);
// Small text over the pictures, such as the upload's percentage: their subtitles' grey.
inline const QColor pictureText(190, 200, 212);

// The alignment view's signal bar, by the signal's quality.
inline QColor signalColour(SignalQuality::Level level)
{
    switch (level) {
    case SignalQuality::Level::Excellent:
        return {46, 170, 80};
    case SignalQuality::Level::Good:
        return {140, 195, 60};
    case SignalQuality::Level::Fair:
        return {240, 180, 40};
    case SignalQuality::Level::Poor:
        return {220, 70, 60};
    case SignalQuality::Level::None:
        break;
    }
    return {150, 150, 150};
}

} // namespace KespColors
