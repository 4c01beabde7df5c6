#pragma once

// Shared by the source files of ConfigurationWidget; not part of its interface.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEditor)

namespace ConfigurationRules {
// Shorter PINs and WiFi keys are coloured and make the configuration invalid.
inline constexpr int minimumPinLength = 4;
inline constexpr int minimumWifiKeyLength = 8;
// The channel box offers automatic selection (entry 0) and the channels 1 to 11.
inline constexpr int highestChannel = 11;
} // namespace ConfigurationRules
