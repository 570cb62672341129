#pragma once

#include "cli/clicommon.h"

#include <QStringList>

namespace cli {
// Searches the port for the product's sensor over rates and slave addresses.
Outcome scanCommand(const QStringList &arguments);
} // namespace cli
