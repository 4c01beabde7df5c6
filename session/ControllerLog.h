#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(kespController)
Q_DECLARE_LOGGING_CATEGORY(kespConnect)

// Routes the link library's diagnostics into the "kesp.connect" category, so that
// QT_LOGGING_RULES switches them like every other log of the program.
void installConnectLogSink();
