#pragma once

#include "cli/job.h"

#include <memory>

namespace cli {
// Searches the port for the product's sensor over rates and slave addresses.
std::unique_ptr<Job> scanJob();
} // namespace cli
