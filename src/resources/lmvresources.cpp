/*
 * Registers the resource and translation bundles once, however many times initResources is called.
 */
#include "resources/lmvresources.h"

#include <QtGlobal>

static void registerLmvResources()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(translations);
}

namespace lmv {
void initResources()
{
    static const bool registered = (registerLmvResources(), true);
    Q_UNUSED(registered);
}
} // namespace lmv
