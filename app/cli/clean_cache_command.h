#pragma once

#include "app/cli/command.h"

namespace zarvel::cli {

Command addCleanCacheCommand(CLI::App& program);

}  // namespace zarvel::cli
