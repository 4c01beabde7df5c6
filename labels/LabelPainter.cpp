#include "labels/LabelPainter.h"

#include "labels/LabelsLog.h"
#include "labels/SerialBarcode.h"
#include "labels/WifiQrCode.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double pointsPerMillimetre = LabelLayout::pointsPerMillimetre;
// The grid the codes are drawn on: the dots of a 300 dpi label printer (a 600 dpi
// office printer has two to each).
constexpr double dot = 25.4 / 300;
constexpr int leastModuleDots = 5;   // 0.42 mm, the least a QR module may be: 0.4 mm
constexpr int leastBarDots = 3;      // 0.25 mm, the least a Code 128 bar may be
constexpr int largestBarDots = 4;    // wider bars scan from further away, when they fit
// Between the blocks of the text column, in millimetres.
constexpr double gap = 0.5;
constexpr double textSizeStep = 0.5;
// Captions are set smaller than the values they name.
constexpr double captionScale = 0.8;

// A font that tells 0 from O and 1 from l and I: the values are typed from it.
const char valueFamily[] = "DejaVu Sans Mono";
const char captionFamily[] = "DejaVu Sans";

double points(double millimetres)
{
    return millimetres * pointsPerMillimetre;
}

double millimetres(int pangoUnits)
{
    return double(pangoUnits) / PANGO_SCALE / pointsPerMillimetre;
}

int pangoUnits(double millimetres)
{
    return int(std::floor(points(millimetres) * PANGO_SCALE));
}

double onDotGrid(double millimetres)
{
    return std::round(millimetres / dot) * dot;
}

struct LayoutDeleter
{
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPointer = std::unique_ptr<PangoLayout, LayoutDeleter>;

PangoAttribute* fontAttribute(const char* family, PangoWeight weight, double size, guint start, guint end)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, family);
    pango_font_description_set_weight(description, weight);
    // The context's resolution is 72 dpi, so a size in user units is one in points.
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    PangoAttribute* attribute = pango_attr_font_desc_new(description);
    pango_font_description_free(description);
    attribute->start_index = start;
    attribute->end_index = end;
    return attribute;
}

// Text set into the column's width, wrapped between any two characters (a key has no
// words, and a wrap between words would leave its caption alone on a line); never
// ellipsized.
LayoutPointer textLayout(PangoContext* context, const QByteArray& text, double width)
{
    LayoutPointer layout(pango_layout_new(context));
    pango_layout_set_text(layout.get(), text.constData(), int(text.size()));
    pango_layout_set_width(layout.get(), pangoUnits(width));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_CHAR);
    pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_NONE);
    return layout;
}

LayoutPointer plainText(PangoContext* context, const QString& text, const char* family, PangoWeight weight,
                        double size, double width)
{
    const QByteArray utf8 = text.toUtf8();
    LayoutPointer layout = textLayout(context, utf8, width);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, fontAttribute(family, weight, size, 0, G_MAXUINT));
    pango_layout_set_attributes(layout.get(), attributes);
    pango_attr_list_unref(attributes);
    return layout;
}

// "caption  value": the value's continuation lines start under its first character,
// so a wrapped key reads as one column.
LayoutPointer captioned(PangoContext* context, const QString& caption, const QString& value, double size,
                        double captionWidth, double width)
{
    const QByteArray head = caption.toUtf8() + '\t';
    LayoutPointer layout = textLayout(context, head + value.toUtf8(), width);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, fontAttribute(captionFamily, PANGO_WEIGHT_NORMAL, size * captionScale, 0,
                                                     guint(head.size())));
    pango_attr_list_insert(attributes, fontAttribute(valueFamily, PANGO_WEIGHT_NORMAL, size, guint(head.size()),
                                                     G_MAXUINT));
    pango_layout_set_attributes(layout.get(), attributes);
    pango_attr_list_unref(attributes);
    PangoTabArray* tabs = pango_tab_array_new_with_positions(1, FALSE, PANGO_TAB_LEFT, pangoUnits(captionWidth));
    pango_layout_set_tabs(layout.get(), tabs);
    pango_tab_array_free(tabs);
    pango_layout_set_indent(layout.get(), -pangoUnits(captionWidth));
    return layout;
}

double heightOf(PangoLayout* layout)
{
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return millimetres(logical.height);
}

// Whether every line stays inside the width it was given (a single glyph wider than the
// column would stick out).
bool staysInside(PangoLayout* layout, double width)
{
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_get_extents(layout, &ink, &logical);
    return millimetres(std::max(ink.x + ink.width, logical.x + logical.width)) <= width + 0.01;
}

const QString wifiCaption = QStringLiteral("WLAN");
const QString keyCaption = QStringLiteral("Schlüssel");
const QString lanCaption = QStringLiteral("LAN");
const QString wifiOff = QStringLiteral("WLAN aus");

// The text column of one label at one size.
struct TextBlocks
{
    LayoutPointer serial;
    LayoutPointer wifi;   // the name, or "WLAN aus"
    LayoutPointer key;    // none when WiFi is off
    LayoutPointer lan;
    double textSize = 0;

    double height(double barcodeHeight) const
    {
        double total = heightOf(serial.get()) + gap + barcodeHeight + gap + heightOf(wifi.get()) + heightOf(lan.get());
        if (key)
            total += heightOf(key.get());
        return total;
    }
};

// Lays the column out at one size; whether it fits the width and the height (and, not
// wrapped, each block on one line).
bool fitsAt(PangoContext* context, const LabelLayout& layout, TextBlocks& layouts, const RouterLabel& label,
            double size, bool wrapped, double columnWidth, double height)
{
    const LayoutPointer probe =
        plainText(context, keyCaption, captionFamily, PANGO_WEIGHT_NORMAL, size * captionScale, columnWidth);
    PangoRectangle captionExtents;
    pango_layout_get_extents(probe.get(), nullptr, &captionExtents);
    const double captionWidth = millimetres(captionExtents.width) + 1.0;

    layouts.textSize = size;
    layouts.serial = plainText(context, label.serialNumber, valueFamily, PANGO_WEIGHT_BOLD, size, columnWidth);
    if (label.hasWifiCode()) {
        layouts.wifi = captioned(context, wifiCaption, label.wifiName, size, captionWidth, columnWidth);
        layouts.key = captioned(context, keyCaption, label.wifiKey, size, captionWidth, columnWidth);
    } else {
        layouts.wifi = plainText(context, wifiOff, captionFamily, PANGO_WEIGHT_BOLD, size, columnWidth);
        layouts.key.reset();
    }
    layouts.lan = captioned(context, lanCaption, label.lanAddress, size, captionWidth, columnWidth);

    bool inside = true;
    for (PangoLayout* text : {layouts.serial.get(), layouts.wifi.get(), layouts.key.get(), layouts.lan.get()}) {
        inside = inside && (!text || staysInside(text, columnWidth));
        inside = inside && (wrapped || !text || pango_layout_get_line_count(text) == 1);
    }
    return inside && layouts.height(layout.barcodeHeight()) <= height;
}

// The largest text size at which the column's blocks fit the height, each value on one
// line if any size allows it (a key is copied more easily unbroken), wrapped otherwise;
// false when even the smallest size does not fit.
bool fitText(PangoContext* context, const LabelLayout& layout, TextBlocks& layouts, const RouterLabel& label,
             double columnWidth, double height)
{
    for (const bool wrapped : {false, true}) {
        for (double size = layout.largestTextSize(); size >= layout.smallestTextSize() - 1e-6; size -= textSizeStep) {
            if (fitsAt(context, layout, layouts, label, size, wrapped, columnWidth, height))
                return true;
        }
    }
    return false;
}

} // namespace

LabelPainter::LabelPainter(const LabelLayout& layout)
    : layout_(layout)
    , fontMap_(pango_cairo_font_map_new())
    , context_(pango_font_map_create_context(fontMap_))
{
    pango_cairo_context_set_resolution(context_, 72);
    // Positions and advances as the font has them: hinting would round them to whole
    // points, which at label sizes moves a character by a tenth of its width.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
}

LabelPainter::~LabelPainter()
{
    g_object_unref(context_);
    g_object_unref(fontMap_);
}

const char* LabelPainter::textFamily()
{
    return valueFamily;
}

QString LabelPainter::resolvedTextFamily() const
{
    PangoFontDescription* wanted = pango_font_description_from_string(valueFamily);
    PangoFont* font = pango_font_map_load_font(fontMap_, context_, wanted);
    pango_font_description_free(wanted);
    if (!font)
        return {};
    PangoFontDescription* given = pango_font_describe(font);
    const QString family = QString::fromUtf8(pango_font_description_get_family(given));
    pango_font_description_free(given);
    g_object_unref(font);
    return family;
}

bool LabelPainter::draw(cairo_t* cr, const RouterLabel& label, QPointF origin, LabelRefusal& refusal)
{
    // The layouts below are measured for the surface they are drawn on.
    pango_cairo_update_context(cr, context_);
    const double width = layout_.labelSize().width();
    const double height = layout_.labelSize().height();
    const double margin = layout_.margin();
    const double edge = layout_.edge();
    const auto refuse = [&](LabelRefusal::Problem problem) {
        refusal = {problem, label.serialNumber};
        return false;
    };

    // The WiFi code at the left, as large as the layout likes it, or larger in its least
    // module size when it holds many characters; its quiet zone stays on the label.
    std::optional<WifiQrCode> wifiCode;
    double module = 0;
    QPointF codeCorner;
    double codeSide = 0;
    if (label.hasWifiCode()) {
        wifiCode = WifiQrCode::encode(label.wifiCode());
        if (!wifiCode)
            return refuse(LabelRefusal::Problem::WifiCodeTooLong);
        const int modules = wifiCode->size();
        const int dots = std::max(leastModuleDots, int(layout_.preferredWifiCodeSide() / (modules * dot)));
        module = dots * dot;
        codeSide = modules * module;
        const double clear = std::max(margin, edge + WifiQrCode::quietZone * module);
        if (codeSide + 2 * clear > height + 1e-9)
            return refuse(LabelRefusal::Problem::WifiCodeTooLong);
        codeCorner = {clear, (height - codeSide) / 2};
    }

    // The text column right of the code (and of the barcode's quiet zone beside it).
    const double columnLeft = wifiCode ? codeCorner.x() + codeSide
                                             + std::max(WifiQrCode::quietZone * module,
                                                        SerialBarcode::quietZone * leastBarDots * dot)
                                       : std::max(margin, edge + SerialBarcode::quietZone * leastBarDots * dot);
    const double columnRight = width - margin;
    const double columnWidth = columnRight - columnLeft;

    const auto barcode = SerialBarcode::encode(label.serialNumber);
    if (!barcode)
        return refuse(LabelRefusal::Problem::SerialNotCode128);
    double bar = 0;
    double barcodeLeft = 0;
    for (int dots = largestBarDots; dots >= leastBarDots && bar == 0; --dots) {
        const double candidate = dots * dot;
        const double quiet = SerialBarcode::quietZone * candidate;
        const double left = std::max({columnLeft, wifiCode ? codeCorner.x() + codeSide + quiet : 0.0, edge + quiet});
        const double right = left + barcode->modules() * candidate;
        if (right <= columnRight + 1e-9 && right + quiet <= width - edge + 1e-9) {
            bar = candidate;
            barcodeLeft = left;
        }
    }
    if (bar == 0)
        return refuse(LabelRefusal::Problem::SerialTooLong);

    TextBlocks text;
    if (columnWidth <= 0 || !fitText(context_, layout_, text, label, columnWidth, height - 2 * margin))
        return refuse(LabelRefusal::Problem::TextTooLong);
    qCDebug(lcLabels).nospace() << "label " << label.serialNumber << ": QR " << (wifiCode ? wifiCode->size() : 0)
                                << " modules of " << module << " mm, bars of " << bar << " mm, text at "
                                << text.textSize << " pt";

    cairo_set_source_rgb(cr, 0, 0, 0);
    if (wifiCode) {
        const double left = onDotGrid(origin.x() + codeCorner.x());
        const double top = onDotGrid(origin.y() + codeCorner.y());
        // One path for the whole code, filled once: neighbouring modules meet without a
        // hairline seam, and a row's dark run is one rectangle.
        for (int y = 0; y < wifiCode->size(); ++y) {
            const double rowTop = points(top + y * module);
            const double rowBottom = points(top + (y + 1) * module);
            for (int x = 0; x < wifiCode->size();) {
                if (!wifiCode->isDark(x, y)) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < wifiCode->size() && wifiCode->isDark(end, y))
                    ++end;
                cairo_move_to(cr, points(left + x * module), rowTop);
                cairo_line_to(cr, points(left + end * module), rowTop);
                cairo_line_to(cr, points(left + end * module), rowBottom);
                cairo_line_to(cr, points(left + x * module), rowBottom);
                cairo_close_path(cr);
                x = end;
            }
        }
        cairo_fill(cr);
    }

    double y = origin.y() + (height - text.height(layout_.barcodeHeight())) / 2;
    const double textLeft = origin.x() + columnLeft;
    const auto show = [&](PangoLayout* layout) {
        cairo_move_to(cr, points(textLeft), points(y));
        pango_cairo_show_layout(cr, layout);
        y += heightOf(layout);
    };
    show(text.serial.get());
    y += gap;
    const double barsLeft = onDotGrid(origin.x() + barcodeLeft);
    const double barsTop = onDotGrid(y);
    for (const SerialBarcode::Bar& b : barcode->bars())
        cairo_rectangle(cr, points(barsLeft + b.start * bar), points(barsTop), points(b.width * bar),
                        points(layout_.barcodeHeight()));
    cairo_fill(cr);
    y += layout_.barcodeHeight() + gap;
    show(text.wifi.get());
    if (text.key)
        show(text.key.get());
    show(text.lan.get());
    refusal = {};
    return true;
}
