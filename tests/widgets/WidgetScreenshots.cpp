// Renders the widgets of kesp-widgets to PNG files for a look at them by eye:
//     widgets-screenshots <directory> <pixel ratio 1 or 2>
// It runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "resources/KespResources.h"
#include "widgets/AlignmentView.h"
#include "widgets/AnimatedIconWidget.h"
#include "widgets/FirmwareInstallDialog.h"
#include "widgets/FirmwareUploadDialog.h"
#include "widgets/IPv4AddressValidator.h"
#include "widgets/QtCompat.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFormLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>

#include <cstdio>
#include <functional>

namespace {

// Stands in for the main window, which paints the background behind every page.
class PageHost : public QWidget
{
public:
    // Fixed at 800 by 600, the same geometry each shootPage gives its page, so every page shot has
    // one logical size whatever the pixel ratio.
    PageHost() { setFixedSize(800, 600); }

protected:
    // Paints only the background, from the top-left corner at the host's size; pages added as
    // children paint over it afterwards, as Qt paints a parent before its children.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, QtCompat::pixmap(background, *this, size()));
    }

private:
    QIcon background{QStringLiteral(":Images/Background.png")};
};

// Pumps the event loop in slices of at most 20 ms until the condition holds or 10 s pass, so
// timers of animations and dialogs fire without exec(). The condition is tested once more after
// the loop, so one that turns true just as the deadline expires still counts.
bool waitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

class Shooter
{
public:
    Shooter(const QString& directory, const QString& ratio) : directory(directory), ratio(ratio) {}

    bool save(QWidget& widget, const QString& name)
    {
        const QString fileName = QDir(directory).filePath(QStringLiteral("widgets-%1@%2x.png").arg(name, ratio));
        const QPixmap shot = widget.grab();
        const bool saved = shot.save(fileName);
        std::printf("%s %dx%d ratio %.1f %s\n", qPrintable(fileName), shot.width(), shot.height(),
                    shot.devicePixelRatio(), saved ? "written" : "FAILED");
        // ok is sticky: once a save fails, later successes never set it back, and main turns it
        // into exit status 1.
        ok = ok && saved;
        return saved;
    }

    bool ok = true;

private:
    QString directory;
    QString ratio;
};

// Five address fields in one form: a complete address, an unfinished one, an empty field, one with
// a fifth part and a disabled one, so a single shot shows the validator's states side by side.
void shootValidators(Shooter& shooter)
{
    QWidget form;
    form.setObjectName(QStringLiteral("validatorForm"));
    auto* layout = new QFormLayout(&form);
    const struct
    {
        const char* label;
        const char* text;
        bool allowEmpty;
        bool enabled;
    } rows[] = {
        {"IP-Adresse", "192.168.1.1", false, true},
        {"Netzmaske", "255.255.", false, true},
        {"Gateway", "", true, true},
        {"DNS-Server", "1.2.3.4.5", true, true},
        {"Deaktiviert", "10.0", false, false},
    };
    for (const auto& row : rows) {
        auto* field = new QLineEdit(&form);
        // The validator is parented to its field and the field to the form, so all are deleted
        // with the form when the function returns.
        field->setValidator(new IPv4AddressValidator(field, row.allowEmpty));
        field->setEnabled(row.enabled);
        field->setText(QString::fromLatin1(row.text));
        layout->addRow(QString::fromLatin1(row.label), field);
    }
    // Width fixed at 320 and height taken from the layout's hint, so the shot holds all five rows
    // without spare space.
    form.resize(320, form.sizeHint().height());
    form.show();
    shooter.save(form, QStringLiteral("validators"));
}

// Shows one animated page over the background and waits until it shows the chosen frame, e.g.
// frame 1 of a 100 ms animation. If that frame is never reached within waitUntil's 10 s, a note is
// printed and the shot is taken anyway.
void shootPage(Shooter& shooter, const QString& baseName, int interval, int frame, const QString& name)
{
    PageHost host;
    auto* page = new AnimatedIconWidget(baseName, interval, &host);
    page->setGeometry(0, 0, 800, 600);
    host.show();
    if (!waitUntil([page, frame] { return page->currentFrameIndex() == frame; }))
        std::printf("%s never reached frame %d\n", qPrintable(baseName), frame);
    shooter.save(host, name);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <directory> <pixel ratio 1 or 2>\n", argv[0]);
        return 2;
    }
    // The ratio argument is used as given, both as the scale factor and in the file names. It has
    // to be in the environment before QApplication is constructed, because Qt reads
    // QT_SCALE_FACTOR at start-up.
    const QString ratio = QString::fromLocal8Bit(argv[2]);
    qputenv("QT_SCALE_FACTOR", ratio.toLocal8Bit());
    // offscreen only when the caller named no platform, so the tool runs without a display yet can
    // still be pointed at a real one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program itself starts: scaled, with the @2x pictures on dense screens.
    QtCompat::prepareHighDpi();
    QApplication app(argc, argv);
    // Registered before any widget is made, since every picture below is loaded from a ':'
    // resource path.
    initKespResources();

    Shooter shooter(QString::fromLocal8Bit(argv[1]), ratio);
    shootValidators(shooter);
    shootPage(shooter, QStringLiteral(":Images/Instructions"), 1000, 0, QStringLiteral("instructions"));
    shootPage(shooter, QStringLiteral(":Images/Connecting"), 100, 1, QStringLiteral("connecting"));
    shootPage(shooter, QStringLiteral(":Images/Applying"), 100, 2, QStringLiteral("applying"));

    {
        FirmwareUploadDialog upload;
        upload.show();
        // 27 of 100 puts the bar part-way, so the shot shows a bar that is neither empty nor full.
        upload.setProgress(27, 100);
        auto* animation = upload.findChild<AnimatedIconWidget*>(QStringLiteral("uploadAnimation"));
        // Waits for frame 3 of the upload animation so each run shoots the same frame.
        waitUntil([animation] { return animation->currentFrameIndex() == 3; });
        shooter.save(upload, QStringLiteral("upload-dialog"));
    }
    {
        FirmwareInstallDialog install(4);
        install.show();
        // Two moments of one dialog: the first shot when its seconds read 0, the second once its
        // own timer has reached 3 while waitUntil pumps events.
        waitUntil([&install] { return install.secondsElapsed() == 0; });
        shooter.save(install, QStringLiteral("install-dialog-start"));
        waitUntil([&install] { return install.secondsElapsed() == 3; });
        shooter.save(install, QStringLiteral("install-dialog"));
    }
    {
        // Turning the antenna: the signal went up to -61 dBm and fell back a little.
        PageHost host;
        auto* view = new AlignmentView(&host);
        host.show();
        // open() is called only after the host is visible.
        waitUntil([&host] { return host.isVisible(); });
        view->open();
        // Eleven readings climbing from -92 to -61 dBm and falling back to -67, each with the same
        // status text.
        for (const int dBm : {-92, -88, -83, -79, -74, -70, -66, -63, -61, -64, -67})
            view->addReading(dBm, QStringLiteral("Verbunden (LTE)"));
        QCoreApplication::processEvents(); // lays the view out for its texts
        shooter.save(host, QStringLiteral("alignment"));
    }
    // 0 when every file was written and 1 when any save failed; 2 was returned above for wrong
    // usage.
    return shooter.ok ? 0 : 1;
}
