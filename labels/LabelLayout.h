#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Where labels sit on a printed page, in millimetres from the page's top left corner:
// A4 sheets of 3 x 8 stickers of 70 x 37 mm, or a label printer's roll 62 mm wide with
// labels 29 mm long (one label a page). Also what each label keeps clear around its
// edges and how large its text may be set.
class LabelLayout
{
public:
    // A printer that draws off the stickers is corrected by moving the whole page; more
    // than this is a wrong setting rather than a printer's slack.
    static constexpr double largestOffset = 10.0;
    // PDF measures in points.
    static constexpr double pointsPerMillimetre = 72.0 / 25.4;

    static LabelLayout a4Sheet();
    static LabelLayout roll();
    // "a4-3x8", "roll-62x29"; nullopt for any other name.
    static std::optional<LabelLayout> named(QStringView name);
    static QStringList names();

    // "X,Y" in millimetres, each a decimal number with a point ("1.5,-2"); nullopt for
    // anything else, a value beyond largestOffset included.
    static std::optional<QPointF> parseOffset(QStringView text);
    static bool offsetAllowed(QPointF offset);

    const QString& name() const { return name_; }
    QSizeF pageSize() const { return pageSize_; }
    QSizeF labelSize() const { return labelSize_; }
    int labelsPerPage() const { return columns_ * rows_; }
    int pagesFor(int labels) const { return (labels + labelsPerPage() - 1) / labelsPerPage(); }
    // The top left corner of the index-th label of a page (row by row).
    QPointF labelOrigin(int indexOnPage) const;

    // How far a code's quiet zone keeps from the label's edge: a die-cut edge is not
    // exact, and beyond it there is no telling what colour the surface is.
    double edge() const { return edge_; }
    // How far text and code keep from the label's edge: what the printer reaches.
    double margin() const { return margin_; }
    // The QR code's side the layout aims at; a code with many modules may grow up to
    // what the label's height allows.
    double preferredWifiCodeSide() const { return preferredWifiCodeSide_; }
    double barcodeHeight() const { return barcodeHeight_; }
    // Text sizes in points: the largest tried first, the smallest still read easily.
    double largestTextSize() const { return largestTextSize_; }
    double smallestTextSize() const { return smallestTextSize_; }

private:
    QString name_;
    QSizeF pageSize_;
    QSizeF labelSize_;
    QPointF firstLabel_;
    int columns_ = 1;
    int rows_ = 1;
    double edge_ = 0;
    double margin_ = 0;
    double preferredWifiCodeSide_ = 0;
    double barcodeHeight_ = 0;
    double largestTextSize_ = 0;
    double smallestTextSize_ = 0;
};
