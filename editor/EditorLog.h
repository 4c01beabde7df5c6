#pragma once

#include <QLoggingCategory>

// The editor's log, "kesp.editor"; shared by its source files, not part of its interface.
Q_DECLARE_LOGGING_CATEGORY(lcEditor)
