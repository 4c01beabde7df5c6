/*
 * Defines the kesp.record logging category; it shows info messages and above by default.
 */
#include "RecordLog.h"

Q_LOGGING_CATEGORY(kespRecord, "kesp.record", QtInfoMsg)
