/*
 * Defines the window's log category, with info and above on by default.
 */
#include "AppLog.h"

Q_LOGGING_CATEGORY(lcApp, "kesp.app", QtInfoMsg)
