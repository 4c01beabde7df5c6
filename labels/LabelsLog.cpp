/*
 * Defines the kesp.labels category; below info, its messages stay off by default.
 */
#include "labels/LabelsLog.h"

Q_LOGGING_CATEGORY(lcLabels, "kesp.labels", QtInfoMsg)
