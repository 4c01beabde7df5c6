#pragma once

#include <model/ConfigurationMap.h>
#include <model/WritePlan.h>

#include <QMetaType>
#include <QStringList>

// How a write went, once the router's configuration has been read back: what was
// written, what the router held before and holds now, and the written keys it does not
// hold as written.
struct ApplyResult
{
    WritePlan plan;
    // The router's answer to the write; it is read back whatever it said.
    int writeStatus = 0;
    ConfigurationMap before;
    ConfigurationMap after;
    QStringList notTaken;

    bool taken() const { return writeStatus == 0 && notTaken.isEmpty(); }
};

Q_DECLARE_METATYPE(ApplyResult)
