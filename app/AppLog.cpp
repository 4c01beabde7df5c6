#include "AppLog.h"

Q_LOGGING_CATEGORY(kespApp, "kesp.app", QtInfoMsg)
