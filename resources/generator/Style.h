#pragma once

#include <QColor>
#include <QFont>

// The product's colours: the navy of the window band and the dialogs, and the
// accent that the program also paints itself (selected page icons, the install
// progress bar). Everything else is a tint of these two.
namespace Style {

inline const QColor navy(15, 29, 46);
inline const QColor navyRaised(30, 49, 72);
inline const QColor navyLine(62, 84, 110);
inline const QColor navyDeep(9, 19, 31);
inline const QColor accent(29, 187, 247);
inline const QColor accentDeep(9, 132, 190);
inline const QColor ink(15, 29, 46);
inline const QColor inkSoft(78, 95, 116);
inline const QColor textOnNavy(255, 255, 255);
inline const QColor textOnNavySoft(186, 203, 220);
inline const QColor led(62, 207, 132);
inline const QColor warning(255, 184, 48);
inline const QColor cable(66, 84, 106);
inline const QColor paper(255, 255, 255);
inline const QColor rule(222, 230, 237);

// Sizes are in pixels of the plain picture; the painter's scale doubles them
// for the @2x variants, so text stays vector text at both densities.
QFont font(qreal pixelSize, bool bold = false);

} // namespace Style
