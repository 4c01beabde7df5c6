#pragma once

#include <QLoggingCategory>

// The session library's log, "kesp.session": the link's states, the workflow's steps,
// the roll-out, the record of routers (never a secret, a database URI only masked).
Q_DECLARE_LOGGING_CATEGORY(lcSession)
// The device link library (connect/) knows nothing of Qt, so its category is defined
// here, where its lines are routed into Qt logging: "kesp.connect".
Q_DECLARE_LOGGING_CATEGORY(lcConnect)

// Routes the link library's diagnostics into "kesp.connect", so that QT_LOGGING_RULES
// switches them like every other log of the program.
void installConnectLogSink();
