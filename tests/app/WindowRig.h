#pragma once

#include <app/MainWindow.h>

#include "FreePort.h"
#include "SimulatorProcess.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QMetaEnum>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

// The window's widget of the given object name; a warning names one that is missing.
template<typename Widget>
Widget* field(MainWindow& window, const char* name)
{
    auto* widget = window.findChild<Widget*>(QLatin1String(name));
    if (!widget)
        qWarning() << "no widget" << name;
    return widget;
}

// Writes the bytes to a file of that name in the folder and returns its path.
inline QString writeFile(const QTemporaryDir& directory, const QString& name, const QByteArray& bytes)
{
    QFile file(directory.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

// The names of the workflow's states a spy on stateChanged recorded, in order.
inline QStringList stateNames(const QSignalSpy& spy)
{
    const QMetaEnum states = QMetaEnum::fromType<RouterWorkflow::State>();
    QStringList names;
    for (const QList<QVariant>& arguments : spy)
        names.append(QLatin1String(states.valueToKey(int(arguments.at(0).value<RouterWorkflow::State>()))));
    return names;
}

// With KESP_SCREENSHOTS set to a folder, the widget as the test sees it is kept there
// (for docs/screenshots).
inline void keepScreenshot(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("KESP_SCREENSHOTS");
    if (!folder.isEmpty())
        widget.grab().save(folder + QLatin1Char('/') + name + QLatin1String(".png"));
}

// Points the user's data folder (the record of routers, the simulated router's
// certificates) into a folder of the test's own: a roll-out passes over a serial that a
// shared or earlier record holds as done, and a remembered certificate would be asked about.
inline void useOwnDataFolder(const QTemporaryDir& folder)
{
    qputenv("XDG_DATA_HOME", folder.filePath("data").toUtf8());
}

// Replaces a field's text as a user types it, ending with Return.
inline void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// A window whose discovery listens on a free port, and a simulated router serving on
// that port number, as a device serves on the port it announces to. The test sends
// the announcement itself, so it chooses the firmware revision the window judges.
struct WindowRig
{
    explicit WindowRig(QStringList deviceArguments = {}, const AnswerDeadlines& deadlines = {})
        : window(freeSharedPort(), deadlines)
        , device(QStringList{"--port", QString::number(window.workflow().discoveryPort())} + deviceArguments)
    {
        window.show();
    }

    void announce(const QString& firmware = QStringLiteral("2.0.0"))
    {
        QUdpSocket socket;
        socket.writeDatagram("HGUA KESP-Rovured-M KR0000001 " + firmware.toUtf8(), QHostAddress::LocalHostIPv6,
                             window.workflow().discoveryPort());
    }

    // Announces the device and waits until its configuration shows.
    bool showConfiguration()
    {
        announce();
        return QTest::qWaitFor([this] { return window.currentIndex() == MainWindow::EditorPage; }, 15000);
    }

    // The primitives the device received, keep-alives left out.
    QStringList requests() const
    {
        QStringList names;
        for (const QJsonObject& event : device.events("recv")) {
            if (event.value("primitive").toString() != QLatin1String("KALV"))
                names.append(event.value("primitive").toString());
        }
        return names;
    }

    MainWindow window;
    SimulatorProcess device;
};
