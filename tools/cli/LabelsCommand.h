#pragma once

#include <QStringList>

// kesp-cli labels --profile FILE --units CSV --pdf OUT ...: the hand-over labels of a
// roll-out's routers as a PDF (labels/). Needs no router: the values are the ones the
// roll-out gives each router.
class LabelsCommand
{
public:
    static int run(const QStringList& arguments);
};
