// Idle CPU of the controller: a RouterLink hearing the simulated router announce
// itself every second while it discovers, then connected to it with nothing to do but
// keep-alives. Only this process's CPU time counts (the simulator is a child, and
// getrusage(RUSAGE_SELF) leaves children out); the figure is CPU time over wall time
// in percent of one core.

#include <ChildProcess.h>
#include <ProcessTimes.h>

#include <session/RouterLink.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Runs the event loop for the given time; CPU percent of one core meanwhile.
double measure(int milliseconds)
{
    QEventLoop loop;
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = ProcessTimes::self();
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return 100.0 * (ProcessTimes::self() - cpuStart) / wall;
}

void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kesp.*.debug=false\nkesp.*.info=false"));
    int seconds = 10;
    if (argc == 3 && std::string(argv[1]) == "--seconds") {
        seconds = std::max(1, std::stoi(argv[2]));
    } else if (argc != 1) {
        std::cerr << "usage: bench-idle [--seconds N]\n";
        return 2;
    }

    RouterLink api(QString(), 0);
    int announcements = 0;
    QObject::connect(&api, &RouterLink::configurableDeviceDetected, [&] { ++announcements; });

    ChildProcess simulator({ChildProcess::ownDirectory() + "/kesp-device-sim", "--port", "0", "--announce-to",
                            "::1", "--announce-port", std::to_string(api.discoveryPort())});
    std::string line, port;
    while (port.empty() && simulator.readLine(line, 10000)) {
        if (line.rfind("ready port=", 0) == 0)
            port = line.substr(11);
    }
    if (port.empty()) {
        std::cerr << "kesp-device-sim did not get ready\n";
        return 1;
    }

    std::cout << "idle: RouterLink for " << seconds << " s discovering, then " << seconds
              << " s connected to kesp-device-sim with nothing to do" << std::endl;
    runFor(1500); // start-up work is not idle time
    const int announcementsBefore = announcements;
    const double discovering = measure(seconds * 1000);
    const int heard = announcements - announcementsBefore;

    QEventLoop connected;
    QObject::connect(&api, &RouterLink::stateChanged, &connected, [&](const QString& state) {
        if (state != QLatin1String("Connecting"))
            connected.quit();
    });
    QTimer::singleShot(10000, &connected, &QEventLoop::quit);
    if (!api.connect(QStringLiteral("wss://[::1]:") + QString::fromStdString(port))) {
        std::cerr << "connect refused\n";
        return 1;
    }
    connected.exec();
    if (api.state() != QLatin1String("Connected")) {
        std::cerr << "no connection to the simulator\n";
        return 1;
    }
    runFor(1500);
    const double connectedCpu = measure(seconds * 1000);
    const bool stillConnected = api.state() == QLatin1String("Connected");
    api.disconnect();
    runFor(1000);
    simulator.terminate();

    std::printf("discovering: %.2f %% of one core (%d announcements heard)\n", discovering, heard);
    std::printf("connected:   %.2f %% of one core (%s)\n", connectedCpu,
                stillConnected ? "still connected at the end" : "the connection ended meanwhile");
    std::printf("idle discovering_cpu_pct=%.2f connected_cpu_pct=%.2f\n", discovering, connectedCpu);
    return stillConnected ? 0 : 1;
}
