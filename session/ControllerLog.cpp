/*
 * Defines the controller and link logging categories and forwards the link library's log lines
 * into the link category, one Qt level per library level.
 */
#include "ControllerLog.h"

#include <connect/Log.h>

// With QtInfoMsg as the default, debug lines stay hidden until QT_LOGGING_RULES enables them.
Q_LOGGING_CATEGORY(kespController, "kesp.controller", QtInfoMsg)
Q_LOGGING_CATEGORY(kespConnect, "kesp.connect", QtInfoMsg)

void installConnectLogSink()
{
    kesp::connect::setLogSink([](kesp::connect::LogLevel level, const std::string& text) {
        const QString line = QString::fromStdString(text);
        switch (level) {
        case kesp::connect::LogLevel::Debug:
            qCDebug(kespConnect).noquote() << line;
            break;
        case kesp::connect::LogLevel::Info:
            qCInfo(kespConnect).noquote() << line;
            break;
        case kesp::connect::LogLevel::Warning:
            qCWarning(kespConnect).noquote() << line;
            break;
        }
    });
}
