/*
 * Builds a PDF of router labels from a configuration profile, a units table and, optionally, a
 * roll-out report. run first checks the options and the output path. It then loads the profile,
 * loads the units table against the profile's configuration and opens the report if one was given.
 * RolloutLabels::choose picks the labels, and LabelSheet::write draws them. Every failed check
 * prints one message through refuse and returns the usage status, so the file is written only
 * after every input has been accepted.
 */
#include "LabelsCommand.h"

#include "CommandLine.h"
#include "ExitStatus.h"
#include "Say.h"

#include <labels/LabelLayout.h>
#include <labels/LabelSheet.h>
#include <labels/RolloutLabels.h>
#include <model/ConfigurationFile.h>
#include <model/OutsideText.h>
#include <model/RolloutReport.h>
#include <model/UnitsTable.h>

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

const char description[] =
    "Writes a PDF with one label per router of a roll-out: its serial number as text and\n"
    "as Code 128, its WiFi name and key and the QR code a phone joins the WiFi with (or\n"
    "\"WLAN aus\"), and its LAN address. A router's values are the profile's with its row\n"
    "of the units table over them, as the roll-out writes them. With --report only the\n"
    "routers it names configured or unchanged (their latest row) get a label, in its\n"
    "order; otherwise every row of the table. --serial picks among them.\n"
    "The PDF holds the WiFi keys: it is readable by you only, never written through a\n"
    "symbolic link, and an existing file is kept unless --force. Everything is checked\n"
    "before the file is written.";

// Every refusal in this command shares the usage status, matching the help text's "2 invalid input
// or the file not written".
int refuse(const QString& why)
{
    Say::problem(why);
    return ExitStatus::usage;
}

} // namespace

int LabelsCommand::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOptions({
        {"profile", "The configuration file every router of the roll-out gets.", "FILE"},
        {"units", "The units table: serialNumber, then each router's own values.", "CSV"},
        {"report", "The roll-out's report: label only the routers it names configured or unchanged.", "CSV"},
        {"pdf", "The PDF to write.", "OUT"},
        {"layout",
         QStringLiteral("%1 (A4 sheets of 3 x 8 labels of 70 x 37 mm, the default) or %2 (a label "
                        "printer's roll 62 mm wide, labels 29 mm long).")
             .arg(LabelLayout::names().value(0), LabelLayout::names().value(1)),
         "NAME", LabelLayout::names().value(0)},
        {"offset",
         QStringLiteral("Move the whole page X mm right and Y mm down (negative: left, up), each "
                        "from -%1 to %1, for a printer that draws off the stickers.")
             .arg(LabelLayout::largestOffset),
         "X,Y", "0,0"},
        {"serial", "Only this router; repeat for more.", "S"},
        {"force", "Replace the PDF if it exists."},
    });
    int exitStatus = 0;
    if (!CommandLine::parse(parser, arguments, QString::fromUtf8(description),
                            QStringLiteral("Exit status: 0 written, 2 invalid input or the file not written."),
                            exitStatus))
        return exitStatus;
    // Any bare argument is refused, and the first one is shown back to the user through visible.
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("takes no argument %1; give each router as --serial S (try --help)")
                          .arg(OutsideText::visible(parser.positionalArguments().first())));
    // An empty value counts as missing; for example, --pdf "" is refused like a missing --pdf.
    for (const char* required : {"profile", "units", "pdf"}) {
        if (!parser.isSet(required) || parser.value(required).isEmpty())
            return refuse(QStringLiteral("give --%1 (try --help)").arg(QLatin1String(required)));
    }
    // named returns nothing for an unknown name; the message lists the accepted names.
    const auto layout = LabelLayout::named(parser.value("layout"));
    if (!layout)
        return refuse(QStringLiteral("--layout is %1, not %2")
                          .arg(LabelLayout::names().join(QStringLiteral(" or ")),
                               OutsideText::visible(parser.value("layout"))));
    // The default is "0,0"; parseOffset returns nothing for text or values it does not accept, and
    // the message gives the range of -largestOffset to largestOffset.
    const auto offset = LabelLayout::parseOffset(parser.value("offset"));
    if (!offset)
        return refuse(QStringLiteral("--offset takes X,Y in millimetres, each from -%1 to %1, not %2")
                          .arg(LabelLayout::largestOffset)
                          .arg(OutsideText::visible(parser.value("offset"))));
    const QString pdfName = parser.value("pdf");
    const LabelSheet::Existing existing = parser.isSet("force") ? LabelSheet::Existing::Replace
                                                                : LabelSheet::Existing::Keep;
    // Said before the work is done; the write itself refuses it again should the file
    // appear meanwhile.
    if (QFileInfo(pdfName).isSymLink())
        return refuse(LabelRefusal(LabelRefusal::Problem::SymbolicLink).text(pdfName));
    // With --force an existing file passes here, and Replace is handed to the write.
    if (existing == LabelSheet::Existing::Keep && QFileInfo::exists(pdfName))
        return refuse(LabelRefusal(LabelRefusal::Problem::Exists).text(pdfName));

    const QString profileName = parser.value("profile");
    ConfigurationFile::Refusal profileRefusal;
    // On failure load fills profileRefusal, which ConfigurationFile::text turns into the message.
    const auto profile = ConfigurationFile::load(profileName, profileRefusal);
    if (!profile)
        return refuse(QStringLiteral("%1: %2")
                          .arg(OutsideText::visible(profileName), ConfigurationFile::text(profileRefusal)));
    // The table is judged as the roll-out judges it: what it would refuse gets no label.
    UnitsTable::Refusal unitsRefusal;
    const auto units = UnitsTable::load(parser.value("units"), profile->configuration, unitsRefusal);
    if (!units)
        return refuse(QStringLiteral("%1: %2")
                          .arg(OutsideText::visible(parser.value("units")), UnitsTable::text(unitsRefusal)));
    std::optional<RolloutReport> report;
    if (parser.isSet("report")) {
        const QString reportName = parser.value("report");
        // Opening a report that is not there would ready a new one; here it is read.
        if (!QFileInfo(reportName).isFile())
            return refuse(QStringLiteral("%1: no such report").arg(OutsideText::visible(reportName)));
        // Without --report, report stays empty and choose receives nullptr.
        report.emplace();
        RolloutReport::Refusal reportRefusal;
        if (!report->open(reportName, reportRefusal))
            return refuse(RolloutReport::text(reportRefusal));
    }

    LabelRefusal refusal;
    // values("serial") is empty when no --serial was given.
    const auto labels = RolloutLabels::choose(profile->configuration, *units, report ? &*report : nullptr,
                                              parser.values("serial"), refusal);
    if (!labels)
        return refuse(refusal.text());
    // The write is given the existing-file choice again, so it can refuse a file that appeared
    // after the checks above.
    if (!LabelSheet::write(pdfName, *labels, *layout, *offset, existing, refusal))
        return refuse(refusal.text(pdfName));

    // Singular or plural follows each count: for example, 1 label prints as "1 label" and 2 as "2
    // labels".
    const int pages = layout->pagesFor(int(labels->size()));
    std::printf("wrote %d %s on %d %s (%s) to %s\n", int(labels->size()), labels->size() == 1 ? "label" : "labels",
                pages, pages == 1 ? "page" : "pages", qPrintable(layout->name()),
                qPrintable(OutsideText::visible(pdfName)));
    return ExitStatus::success;
}
