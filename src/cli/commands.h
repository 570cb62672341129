#pragma once

#include "cli/job.h"

#include <memory>

// Each command is a job of its own, started with the arguments after its name.
namespace cli {
std::unique_ptr<Job> portsJob();
std::unique_ptr<Job> sendJob();
std::unique_ptr<Job> readJob();
std::unique_ptr<Job> sampleJob();
} // namespace cli
