#pragma once

#include <QStringList>

// kesp-cli restore SERIAL --event ID: brings a router back to a configuration the record
// kept, writing what differs now.
class RestoreCommand
{
public:
    static int run(const QStringList& arguments);
};
