/*
 * Declares the factory that makes the command-line write job.
 */
#pragma once

#include "cli/job.h"

#include <memory>

namespace cli {
std::unique_ptr<Job> writeJob();
} // namespace cli
