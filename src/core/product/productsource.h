#pragma once

#include "core/product/productconfig.h"

#include <QString>

// Loads the product a command line names: empty for the built-in one, an
// existing file's path, or the id (or file base name, ignoring case) of a
// product in the catalogue beside executableDir. False with *error otherwise.
bool loadNamedProduct(const QString &name, const QString &executableDir, ProductConfig *product,
                      QString *error);
