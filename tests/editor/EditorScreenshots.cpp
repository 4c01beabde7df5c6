// Renders every page of the editor over the window's background picture, as the
// README shows them:  editor-screenshots <output directory> <device pixel ratio>
// Run on demand (offscreen works); it is not a test and asserts nothing.

#include "editor/ConfigurationWidget.h"
#include "resources/KespResources.h"
#include "widgets/QtCompat.h"
#include "widgets/SignalChartWidget.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>
#include <QTextStream>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace {

// Stands in for the main window: it paints the background first and holds the editor.
class BackgroundFrame : public QWidget
{
public:
    BackgroundFrame()
    {
        background.addFile(QStringLiteral(":Images/Background.png"));
        setFixedSize(800, 600);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, QtCompat::pixmap(background, *this, size()));
    }

private:
    QIcon background;
};

const ConfigurationMap configuration{
    {"network.mobile.disabled", "0"},
    {"kesp.status_checks.minimize_mobile_traffic", "0"},
    {"network.mobile.pincode", "4711"},
    {"kesp.apn_detection.disabled", "1"},
    {"network.mobile.apn", "internet.provider.example"},
    {"network.mobile.username", "kesp"},
    {"network.mobile.password", "secret"},
    {"network.wan.disabled", "0"},
    {"network.wan.proto", "dhcp"},
    {"network.lan.ipaddr", "192.168.1.1"},
    {"network.lan.netmask", "255.255.255.0"},
    {"dhcp.lan.ignore", "0"},
    {"dhcp.lan.start", "100"},
    {"dhcp.lan.limit", "150"},
    {"wireless.radio0.disabled", "0"},
    {"wireless.radio0_ap.ssid", "KESP-Werkstatt"},
    {"wireless.radio0_ap.key", "werkstatt2024"},
    {"wireless.radio0.channel", "6"},
    {"kesp.zepa.disabled", "0"},
    {"firewall.@forwarding[0].dest", "wan"},
    {"kesp.control_messages.disabled", "0"},
};

const ConfigurationMap status{
    {"interface.mobile.rssi", "-71"},
    {"interface.mobile.modem-state", "0"},
    {"interface.mobile.link", "true"},
    {"interface.mobile.enabled", "true"},
    {"interface.eth0.1.link", "true"},
    {"interface.eth0.1.address", "10.20.30.41"},
    {"interface.eth0.1.netmask", "255.255.255.0"},
    {"interface.eth0.1.gateway", "10.20.30.1"},
    {"interface.eth0.1.dns", "10.20.30.1 9.9.9.9"},
    {"interface.eth0.2.link", "true"},
    {"interface.tap_kesp.link", "false"},
    {"interface.tap_kesp.enabled", "true"},
};

// Four and a half minutes of a technician turning the antenna: the signal climbs to
// its best, falls off past it, and the modem loses its reading for a moment.
void fillSignalChart(SignalChartWidget& chart)
{
    constexpr int answers = 135;
    for (int i = 0; i < answers; ++i) {
        const double turn = (i - 70) / 18.0;
        const int dBm = static_cast<int>(std::lround(-63 - 30 * turn * turn / (1 + 0.6 * turn * turn)
                                                     + 2 * std::sin(i * 1.7)));
        const bool lost = i >= 100 && i < 106;
        chart.addReading(lost ? std::nullopt : std::optional<int>(dBm), 2000LL * i);
    }
}

// Collects the form as the window does, and saves the frame with the disabled Apply
// button's tooltip. The tooltip is a window of its own, so it is painted onto the
// picture, above the button where a pointer resting on it would have it (the offscreen
// screen places it anywhere).
bool saveWithApplyTooltip(QWidget& frame, ConfigurationWidget& editor, const QString& file)
{
    bool configIsValid = true;
    editor.collectConfiguration(configuration, configIsValid);
    editor.setHasChanges(true, configIsValid);   // the owner's answer
    auto* apply = editor.findChild<QPushButton*>("applyButton");
    QToolTip::showText(apply->mapToGlobal(QPoint(apply->width() / 2, apply->height() / 2)), apply->toolTip(),
                       apply, QRect(), 60000);
    QApplication::processEvents();
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    QPixmap picture = frame.grab();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible()) {
            const QPoint buttonTopRight = apply->mapTo(&frame, QPoint(apply->width(), 0));
            const QPoint at(qMin(buttonTopRight.x() - window->width() / 2, frame.width() - window->width() - 4),
                            buttonTopRight.y() - window->height() - 4);
            QPainter painter(&picture);
            painter.drawPixmap(at, window->grab());
        }
    }
    if (!picture.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    QTextStream(stdout) << file << ' ' << picture.width() << 'x' << picture.height() << '\n';
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output directory> <device pixel ratio>\n", argv[0]);
        return 2;
    }
    const QByteArray ratio = argv[2];
    // The scale factor must be known before the application starts.
    qputenv("QT_SCALE_FACTOR", ratio);
    QtCompat::prepareHighDpi();
    QApplication app(argc, argv);
    initKespResources();

    const QDir output(QString::fromLocal8Bit(argv[1]));
    BackgroundFrame frame;
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* editor = new ConfigurationWidget(&frame);
    layout->addWidget(editor);
    editor->setDeviceInfo("KESP Rovured M", "KRM-2301-004711", "2.0.0");
    editor->loadConfiguration(configuration);
    editor->updateStatus(status);
    // The editor times its readings by the clock; the pictures need a history.
    auto* chart = editor->findChild<SignalChartWidget*>("signalChart");
    chart->clear();
    fillSignalChart(*chart);
    frame.show();

    const char* const pages[] = {"mobile", "port1", "lan", "wifi", "zepa", "security",
                                 "advanced"};
    auto* selector = editor->findChild<QListWidget*>("pageSelector");
    const QString suffix = QStringLiteral("@%1x").arg(QString::fromLatin1(ratio));
    for (int row = 0; row < 7; ++row) {
        selector->setCurrentRow(row);
        QApplication::processEvents();
        // No text cursor or focus frame in the pictures.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        const QString file =
            output.filePath(QStringLiteral("editor-%1%2.png").arg(pages[row], suffix));
        const QPixmap picture = frame.grab();
        if (!picture.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        QTextStream(stdout) << file << ' ' << picture.width() << 'x' << picture.height() << '\n';
    }

    // A half-typed LAN address, then a DHCP pool that runs past the LAN: Apply stays
    // grey and its tooltip says why.
    selector->setCurrentRow(2);
    auto* lanAddress = editor->findChild<QLineEdit*>("lanAddress");
    lanAddress->setText(QStringLiteral("192.168.1."));
    if (!saveWithApplyTooltip(frame, *editor, output.filePath(QStringLiteral("editor-apply-blocked%1.png").arg(suffix))))
        return 1;
    lanAddress->setText(QStringLiteral("192.168.1.1"));
    editor->findChild<QSpinBox*>("dhcpStart")->setValue(250);
    if (!saveWithApplyTooltip(frame, *editor,
                              output.filePath(QStringLiteral("editor-apply-address-plan%1.png").arg(suffix))))
        return 1;
    return 0;
}
