#pragma once

#include <QLoggingCategory>

// The window's and the program entry's log, "kesp.app"; info and above are on by default.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
