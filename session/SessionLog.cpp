/*
 * Defines both logging categories with Info as their default threshold, and installs a sink that
 * passes each line of the link library to lcConnect at the matching level.
 */
#include "SessionLog.h"

#include <connect/Log.h>

// With QtInfoMsg, debug lines of either category stay off unless a logging rule enables them.
Q_LOGGING_CATEGORY(lcSession, "kesp.session", QtInfoMsg)
Q_LOGGING_CATEGORY(lcConnect, "kesp.connect", QtInfoMsg)

void installConnectLogSink()
{
    kesp::connect::setLogSink([](kesp::connect::LogLevel level, const std::string& text) {
        const QString line = QString::fromStdString(text);
        switch (level) {
        case kesp::connect::LogLevel::Debug:
            qCDebug(lcConnect).noquote() << line;
            break;
        case kesp::connect::LogLevel::Info:
            qCInfo(lcConnect).noquote() << line;
            break;
        case kesp::connect::LogLevel::Warning:
            qCWarning(lcConnect).noquote() << line;
            break;
        }
    });
}
