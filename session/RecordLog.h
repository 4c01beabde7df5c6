#pragma once

#include <QLoggingCategory>

// The record of routers: opened, what went wrong with it, the outbox. Never a secret,
// never a database password (locations are logged masked).
Q_DECLARE_LOGGING_CATEGORY(kespRecord)
