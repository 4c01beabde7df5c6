#pragma once

#include <QStringList>

// kesp-cli firmware FILE: checks the image thoroughly, then uploads it and reports the
// router's answer.
class FirmwareCommand
{
public:
    static int run(const QStringList& arguments);
};
