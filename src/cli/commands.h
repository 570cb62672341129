#pragma once

#include "cli/clicommon.h"

#include <QStringList>

// Each command takes the arguments after its name.
namespace cli {
Outcome portsCommand(const QStringList &arguments);
Outcome sendCommand(const QStringList &arguments);
Outcome readCommand(const QStringList &arguments);
Outcome sampleCommand(const QStringList &arguments);
} // namespace cli
