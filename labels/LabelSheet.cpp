/*
 * Renders a list of router labels into one PDF held in memory with cairo, then hands the bytes to
 * OutputFile. render lays out every label first, page after page in the layout's places, and stops
 * at the first label the painter refuses. So write touches the file only once the whole PDF
 * exists. Both functions report failure through the refusal they are given, which render clears at
 * its start.
 */
#include "labels/LabelSheet.h"

#include "labels/LabelPainter.h"
#include "labels/LabelsLog.h"

#include <model/OutputFile.h>

#include <cairo-pdf.h>

#include <memory>

namespace {

// Cairo's stream callback appends every chunk the PDF surface emits to the QByteArray passed as
// closure, so the document collects in memory and nothing reaches a file during rendering.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), int(length));
    return CAIRO_STATUS_SUCCESS;
}

// These deleters let unique_ptr release the surface and the context on every return path,
// including the early return when a label is refused.
struct SurfaceDeleter
{
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter
{
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

} // namespace

std::optional<QByteArray> LabelSheet::render(const QVector<RouterLabel>& labels, const LabelLayout& layout,
                                             QPointF offset, LabelRefusal& refusal)
{
    // Cleared first, so a caller that reuses one refusal never sees a stale problem after a
    // successful render.
    refusal = {};
    if (labels.isEmpty()) {
        refusal = {LabelRefusal::Problem::NoRouters};
        return std::nullopt;
    }
    QByteArray pdf;
    // The layout's page size is in millimetres; multiplied by pointsPerMillimetre it gives the
    // points the PDF surface is sized in.
    const std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_pdf_surface_create_for_stream(&appendTo, &pdf, layout.pageSize().width() * LabelLayout::pointsPerMillimetre,
                                            layout.pageSize().height() * LabelLayout::pointsPerMillimetre));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, "Etiketten");
    const std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));

    LabelPainter painter(layout);
    // A font other than the layout's only draws a warning; the labels are still rendered with the
    // substitute.
    const QString family = painter.resolvedTextFamily();
    if (family != QLatin1String(LabelPainter::textFamily()))
        qCWarning(lcLabels) << "the labels' font" << LabelPainter::textFamily() << "is missing; set in" << family
                            << "instead, which may not tell 0 from O";

    for (int index = 0; index < labels.size(); ++index) {
        // onPage is the label's place on its page. For example, with 8 labels per page, index 8 is
        // place 0, so a new page starts before it; no new page ever starts before the first label.
        const int onPage = index % layout.labelsPerPage();
        if (index > 0 && onPage == 0)
            cairo_show_page(cr.get());
        // The painter fills refusal when a label cannot be drawn whole, and returning at once
        // discards the partial PDF.
        if (!painter.draw(cr.get(), labels[index], layout.labelOrigin(onPage) + offset, refusal))
            return std::nullopt;
    }
    // Finishing flushes the rest of the PDF through appendTo, and a stream error shows only in the
    // surface's status afterwards. It is reported as CannotWrite with cairo's text.
    cairo_surface_finish(surface.get());
    const cairo_status_t status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS) {
        refusal = {LabelRefusal::Problem::CannotWrite, {}, QString::fromUtf8(cairo_status_to_string(status))};
        return std::nullopt;
    }
    // Only counts and sizes go to the log.
    qCDebug(lcLabels) << labels.size() << "labels on" << layout.pagesFor(int(labels.size())) << "pages of"
                      << layout.name() << "," << pdf.size() << "bytes";
    return pdf;
}

bool LabelSheet::write(const QString& fileName, const QVector<RouterLabel>& labels, const LabelLayout& layout,
                       QPointF offset, Existing existing, LabelRefusal& refusal)
{
    // Rendering completely before OutputFile::write means a refused label leaves no file behind.
    const auto pdf = render(labels, layout, offset, refusal);
    if (!pdf)
        return false;
    OutputFile::Refusal writing;
    if (OutputFile::write(fileName, *pdf, true, writing,
                          existing == Existing::Keep ? OutputFile::Existing::Keep : OutputFile::Existing::Replace))
        return true;
    // OutputFile's problems fold into three: an existing file, a symbolic link, and everything
    // else as CannotWrite, with OutputFile's detail as the subject.
    switch (writing.problem) {
    case OutputFile::Problem::Exists:
        refusal = {LabelRefusal::Problem::Exists};
        break;
    case OutputFile::Problem::SymbolicLink:
        refusal = {LabelRefusal::Problem::SymbolicLink};
        break;
    default:
        refusal = {LabelRefusal::Problem::CannotWrite, {}, writing.detail};
        break;
    }
    return false;
}
