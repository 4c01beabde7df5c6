/*
 * Defines the widgets' logging category; debug messages stay off unless enabled.
 */
#include "WidgetsLog.h"

Q_LOGGING_CATEGORY(lcWidgets, "kesp.widgets", QtInfoMsg)
