#pragma once

#include "core/product/productconfig.h"
#include "resources/lmvresources.h"

#include <QtGlobal>

// The product compiled into the program, for tests that need real fields.
inline ProductConfig builtInProduct()
{
    lmv::initResources();
    ProductConfig config;
    if (!config.loadFromFile(QStringLiteral(":/products/lmv.json"), nullptr))
        qFatal("built-in product does not load");
    return config;
}
