// Draws every picture of the program from vector code and writes the PNG files
// into the resources folder given on the command line, together with the
// program icon for the Linux desktop and the Windows icon file.
//
// The @2x files are drawn, not scaled: each picture is painted a second time
// with the painter scaled by 2.

#include "Canvas.h"
#include "Glyphs.h"
#include "IcoFile.h"
#include "Pictures.h"
#include "Style.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

namespace {

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

class Writer
{
public:
    explicit Writer(const QDir& root) : root_(root) {}

    // Writes `name` (relative, without ".png") at 1x and as "@2x" at 2x.
    void picture(const QString& name, const QSize& size, bool opaque, const Canvas::Drawing& draw)
    {
        save(Canvas::render(size, 1, opaque, draw), name + QStringLiteral(".png"));
        save(Canvas::render(size, 2, opaque, draw), name + QStringLiteral("@2x.png"));
    }

    void save(const QImage& image, const QString& relative)
    {
        const QString path = root_.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Highest compression: the files are committed and compiled in as they are.
        if (!image.save(path, "PNG", 0)) {
            err() << "cannot write " << path << Qt::endl;
            failed_ = true;
            return;
        }
        ++written_;
    }

    bool failed() const { return failed_; }
    int written() const { return written_; }
    const QDir& root() const { return root_; }

private:
    QDir root_;
    int written_ = 0;
    bool failed_ = false;
};

// The pictures must look the same on every machine that regenerates them, so
// the fonts come from the packaged files and not from whatever the system
// would substitute.
bool loadFonts()
{
    const QString dir = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        if (QFontDatabase::addApplicationFont(dir + QLatin1String(file)) < 0) {
            err() << "missing font " << dir << file << " (Debian package fonts-dejavu-core)" << Qt::endl;
            return false;
        }
    }
    return true;
}

// Overlapping antialiased strokes leave rounding traces in the colour where
// they meet; the glyph is therefore used as coverage only and filled with
// exactly one colour, so the normal and the selected image differ in nothing
// but their colour.
QImage tinted(QImage image, const QColor& colour)
{
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qAlpha(row[x]) ? qRgba(colour.red(), colour.green(), colour.blue(), qAlpha(row[x])) : 0;
    }
    return image;
}

void writeIcons(Writer& out)
{
    const QStringList names = {"Mobile", "Port1", "LAN", "WiFi", "ZEPA", "Security", "Firmware"};
    for (const QString& name : names) {
        for (bool selected : {false, true}) {
            const QColor colour = selected ? Style::accent : Style::paper;
            const QString file = QStringLiteral("Icons/%1%2").arg(name, selected ? "-Selected" : "");
            for (int scale : {1, 2}) {
                const QImage glyph = Canvas::render(QSize(32, 32), scale, false, [&](QPainter& p) {
                    Glyphs::drawPageIcon(p, name, colour);
                });
                out.save(tinted(glyph, colour), file + (scale == 1 ? ".png" : "@2x.png"));
            }
        }
    }
}

// The pictures with words, once in each language: German where the program has always
// had them, English below Images/en/.
void writeImages(Writer& out)
{
    const QSize page(800, 600);
    out.picture("Images/Background", page, true, Pictures::drawBackground);
    for (const auto language : {Pictures::Language::German, Pictures::Language::English}) {
        Pictures::setLanguage(language);
        const QString folder = language == Pictures::Language::German ? QStringLiteral("Images/")
                                                                      : QStringLiteral("Images/en/");
        out.picture(folder + "Instructions-000", page, false, Pictures::drawInstructions);
        const int busyFrames = 3;
        for (int f = 0; f < busyFrames; ++f) {
            const QString n = QStringLiteral("%1").arg(f, 3, 10, QLatin1Char('0'));
            out.picture(folder + "Connecting-" + n, page, false,
                        [&](QPainter& p) { Pictures::drawConnecting(p, f, busyFrames); });
            out.picture(folder + "Applying-" + n, page, false,
                        [&](QPainter& p) { Pictures::drawApplying(p, f, busyFrames); });
        }
        const int uploadFrames = 6;
        for (int f = 0; f < uploadFrames; ++f)
            out.picture(folder + QStringLiteral("Update-Upload-%1").arg(f, 3, 10, QLatin1Char('0')), QSize(400, 150),
                        true, [&](QPainter& p) { Pictures::drawUpload(p, f, uploadFrames); });
        out.picture(folder + "Update-Reboot", QSize(750, 290), true, Pictures::drawReboot);
    }
}

void writeProgramIcons(Writer& out)
{
    auto icon = [](int size) {
        return Canvas::render(QSize(size, size), 1, false,
                              [&](QPainter& p) { Glyphs::drawProgramIcon(p, QRectF(0, 0, size, size)); });
    };
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        out.save(icon(size), QStringLiteral("icons/hicolor/%1x%1/apps/kesp-configurator.png").arg(size));

    QVector<QImage> group;
    for (int size : {16, 32, 48, 64, 128, 256})
        group << icon(size);
    const QString ico = out.root().filePath("windows/kesp-configurator.ico");
    QDir().mkpath(QFileInfo(ico).absolutePath());
    if (!IcoFile::write(ico, group)) {
        err() << "cannot write " << ico << Qt::endl;
        std::exit(1);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err() << "usage: kesp-picture-generator <resources folder>" << Qt::endl;
        return 2;
    }
    if (!loadFonts())
        return 1;

    Writer out{QDir(args.at(1))};
    writeIcons(out);
    writeImages(out);
    writeProgramIcons(out);

    const QStringList overflows = Canvas::overflows();
    for (const QString& o : overflows)
        err() << "text does not fit: " << o << Qt::endl;
    err() << "wrote " << out.written() << " PNG files below " << out.root().absolutePath() << Qt::endl;
    return out.failed() || !overflows.isEmpty() ? 1 : 0;
}
