/*
 * Builds a router's label from a configuration and checks that planned values hold every key the
 * label shows. It also forms the WiFi join string that the QR code carries, escaping the network
 * name and key.
 */
#include "labels/RouterLabel.h"

#include <model/ConfigurationKeys.h>
#include <model/ConfigurationRules.h>
#include <model/ConfigurationValues.h>

namespace Keys = ConfigurationKeys;

RouterLabel RouterLabel::fromRouter(const QString& serialNumber, const ConfigurationMap& configuration)
{
    // Values are read through ConfigurationRules::effectiveValue, so an absent key reads as the
    // rules' default.
    const auto value = [&](const char* key) {
        return ConfigurationRules::effectiveValue(configuration, QLatin1String(key));
    };
    RouterLabel label;
    label.serialNumber = serialNumber;
    // WiFi counts as on only when the disabled setting reads exactly the off value.
    label.wifiOn = value(Keys::wifiDisabled) == ConfigurationValues::off;
    label.wifiName = value(Keys::wifiSsid);
    label.wifiKey = value(Keys::wifiKey);
    label.lanAddress = value(Keys::lanAddress);
    return label;
}

std::optional<RouterLabel> RouterLabel::fromPlannedValues(const QString& serialNumber, const ConfigurationMap& values,
                                                          LabelRefusal& refusal)
{
    const auto unknown = [&](const char* key) -> std::optional<RouterLabel> {
        refusal = {LabelRefusal::Problem::UnknownValue, serialNumber, QLatin1String(key)};
        return std::nullopt;
    };
    // The WiFi switch and the LAN address appear on every label, so both must be planned. They are
    // checked before fromRouter, which would otherwise fill in defaults.
    for (const char* key : {Keys::wifiDisabled, Keys::lanAddress}) {
        if (!values.contains(QLatin1String(key)))
            return unknown(key);
    }
    RouterLabel label = fromRouter(serialNumber, values);
    // Name and key matter only to a label whose WiFi is on.
    if (label.wifiOn) {
        for (const char* key : {Keys::wifiSsid, Keys::wifiKey}) {
            if (!values.contains(QLatin1String(key)))
                return unknown(key);
        }
    }
    refusal = {};
    return label;
}

QByteArray RouterLabel::wifiCode(const QString& name, const QString& key)
{
    // For example, name Büro;1 and key a:b give WIFI:T:WPA;S:Büro\;1;P:a\:b;; with the ü encoded
    // in UTF-8.
    return QStringLiteral("WIFI:T:WPA;S:").toUtf8() + escapedForWifiCode(name).toUtf8() + ";P:"
           + escapedForWifiCode(key).toUtf8() + ";;";
}

QString RouterLabel::escapedForWifiCode(const QString& text)
{
    QString escaped;
    // Twice the length covers the worst case, where every character gets a backslash.
    escaped.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(';') || c == QLatin1Char(',') || c == QLatin1Char(':')
            || c == QLatin1Char('"'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}
