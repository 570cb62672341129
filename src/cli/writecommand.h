#pragma once

#include "cli/clicommon.h"

#include <QStringList>

namespace cli {
Outcome writeCommand(const QStringList &arguments);
} // namespace cli
