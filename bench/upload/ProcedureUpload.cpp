/*
 * Measures RouterLink's whole firmware procedure in a child process. A private QCoreApplication
 * hosts one event loop, which first runs until the link reports a state and then runs again until
 * the upload callback fires or a five-minute deadline passes. The memory probe and the CPU reading
 * start only once the link is Connected, so connection set-up is left out of both. The clock
 * starts just before uploadFirmware, which also reads the image from the file, and it stops inside
 * the completion callback.
 */
#include "UploadVariants.h"

#include <MemoryProbe.h>
#include <ProcessTimes.h>

#include <session/FirmwareUpload.h>
#include <session/RouterLink.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <chrono>
#include <iostream>

using Clock = std::chrono::steady_clock;

UploadResult uploadWithProcedure(const std::string& uri, const std::string& fileName)
{
    UploadResult result;
    int argc = 1;
    char name[] = "bench-upload";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    // Turns off debug and info output for every kesp category, so the procedure's logging does not
    // run during the measurement.
    QLoggingCategory::setFilterRules(QStringLiteral("kesp.*.debug=false\nkesp.*.info=false"));

    // Port 0: discovery listens on a free port and hears nothing; the device is given.
    RouterLink api(QString(), 0);
    QEventLoop loop;
    QObject::connect(&api, &RouterLink::stateChanged, &loop, [&](const QString& state) {
        if (state == QLatin1String("Connected") || state == QLatin1String("Idle"))
            loop.quit();
    });
    // Allows ten seconds at most for Connected or Idle. The state is checked once the loop
    // returns, so a timeout and an Idle state both end as a failure.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!api.connect(QString::fromStdString(uri)))
        return result;
    loop.exec();
    if (api.state() != QLatin1String("Connected")) {
        std::cerr << "procedure: no connection to " << uri << '\n';
        return result;
    }

    MemoryProbe probe;
    bool finished = false;
    bool succeeded = false;
    Clock::time_point finishedAt;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(300000);
    const Clock::time_point startedAt = Clock::now();
    const double cpuAtSend = ProcessTimes::self();
    api.uploadFirmware(FirmwareUpload::readImage(QString::fromStdString(fileName)), {}, [&](bool ok) {
        finishedAt = Clock::now();
        succeeded = ok;
        finished = true;
        loop.quit();
    });
    // The callback may already have run inside uploadFirmware. Entering the loop then would only
    // wait for the deadline.
    if (!finished)
        loop.exec();
    result.cpuSeconds = ProcessTimes::self() - cpuAtSend;
    result.peakGrowth = probe.peakGrowth();
    result.peakResetWorked = probe.resetWorked();
    if (!finished || !succeeded) {
        std::cerr << "procedure: upload failed (finished " << finished << ")\n";
        return result;
    }
    // Wall time uses the callback's own timestamp, so the CPU and memory reads above are not
    // counted in it.
    result.seconds = std::chrono::duration<double>(finishedAt - startedAt).count();
    result.ok = true;
    return result;
}
