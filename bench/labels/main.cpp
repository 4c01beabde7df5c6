// 500 hand-over labels written as PDF, on A4 sheets and on a roll: how long it takes
// (the window and kesp-cli wait for it) and how large the file is (it is mailed and
// printed). The routers' values vary as a site's do, a few at the longest a WiFi
// network takes.
#include <labels/LabelSheet.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int routers = 500;

QVector<RouterLabel> labels()
{
    QVector<RouterLabel> result;
    for (int i = 0; i < routers; ++i) {
        RouterLabel label;
        label.serialNumber = QString("RO%1").arg(i + 1, 6, 10, QChar('0'));
        label.wifiOn = i % 25 != 24;
        if (i % 50 == 7) {
            // The longest: every character escaped, the code at its largest.
            label.wifiName = QString("\\;,:\"").repeated(7).left(32);
            label.wifiKey = QString("\\;,:\"").repeated(13).left(63);
        } else {
            label.wifiName = QString::fromUtf8("Büro %1 Süd").arg(i + 1);
            label.wifiKey = QString("Schluessel-%1-0O1lI-%2").arg(i * 7919 % 100000).arg(i);
        }
        label.lanAddress = QString("10.%1.%2.1").arg(i / 250).arg(i % 250);
        result << label;
    }
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QVector<RouterLabel> all = labels();
    double seconds[2] = {};
    qint64 bytes[2] = {};
    const LabelLayout layouts[2] = {LabelLayout::a4Sheet(), LabelLayout::roll()};
    for (int i = 0; i < 2; ++i) {
        const QString pdf = folder.filePath(layouts[i].name() + ".pdf");
        QElapsedTimer timer;
        timer.start();
        LabelRefusal refusal;
        if (!LabelSheet::write(pdf, all, layouts[i], {}, LabelSheet::Existing::Replace, refusal)) {
            std::fprintf(stderr, "bench-labels: %s\n", qPrintable(refusal.text(pdf)));
            return 1;
        }
        seconds[i] = timer.nsecsElapsed() / 1e9;
        bytes[i] = QFileInfo(pdf).size();
        std::printf("%s: %d labels on %d pages in %.2f s, %lld bytes (%.1f KiB a label)\n",
                    qPrintable(layouts[i].name()), routers, layouts[i].pagesFor(routers), seconds[i],
                    static_cast<long long>(bytes[i]), bytes[i] / 1024.0 / routers);
    }
    std::printf("labels a4_500_s=%.2f a4_500_bytes=%lld roll_500_s=%.2f roll_500_bytes=%lld\n", seconds[0],
                static_cast<long long>(bytes[0]), seconds[1], static_cast<long long>(bytes[1]));
    return 0;
}
