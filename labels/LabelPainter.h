#pragma once

#include "labels/LabelLayout.h"
#include "labels/LabelRefusal.h"
#include "labels/RouterLabel.h"

#include <QPointF>

#include <cairo.h>
#include <pango/pangocairo.h>

// Draws one label after another onto a cairo surface whose unit is the point, as a PDF
// surface has it (LabelSheet's, inside the library). Each label is laid out first: a
// label that cannot be drawn whole (its codes at their least sizes, its text at the
// smallest size and wrapped) is refused, never cut.
//
// Sizes are whole dots of a 300 dpi printer (a QR module at least 5 dots, 0.42 mm; a
// Code 128 bar at least 3, 0.25 mm), and each code's corner is put on that grid, so a
// module prints as many dots wide as its neighbour.
class LabelPainter
{
public:
    explicit LabelPainter(const LabelLayout& layout);
    ~LabelPainter();
    LabelPainter(const LabelPainter&) = delete;
    LabelPainter& operator=(const LabelPainter&) = delete;

    // Draws the label with its top left corner at origin (millimetres on the page);
    // false with the refusal when it cannot be drawn whole, and then nothing is drawn.
    bool draw(cairo_t* cr, const RouterLabel& label, QPointF origin, LabelRefusal& refusal);

    // The font family the text asked for and the one the system gave; they differ when
    // the font that tells 0 from O and 1 from l and I is missing.
    static const char* textFamily();
    QString resolvedTextFamily() const;

private:
    LabelLayout layout_;
    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
};
