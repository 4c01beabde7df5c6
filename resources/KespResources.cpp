#include "KespResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration function at the place of the call,
// so the calls must not sit inside a namespace.
void initKespResources()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(translations);
}

void cleanupKespResources()
{
    Q_CLEANUP_RESOURCE(translations);
    Q_CLEANUP_RESOURCE(resources);
}
