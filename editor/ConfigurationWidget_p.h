#pragma once

// Shared by the source files of ConfigurationWidget; not part of its interface.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEditor)
