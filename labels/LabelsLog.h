#pragma once

#include <QLoggingCategory>

// Switch on with QT_LOGGING_RULES="kesp.labels.debug=true". Serial numbers and counts
// only: a label's WiFi key never goes to a log.
Q_DECLARE_LOGGING_CATEGORY(lcLabels)
