#pragma once

#include <QMap>
#include <QString>

// A device's configuration or status: key text to value text, keys unique and in
// ascending order of their UTF-16 code units (capitals before small letters), which is
// also the order in which changed pairs are written back.
using ConfigurationMap = QMap<QString, QString>;
