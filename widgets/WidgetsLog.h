#pragma once

#include <QLoggingCategory>

// Switch on with QT_LOGGING_RULES="kesp.widgets.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcWidgets)
