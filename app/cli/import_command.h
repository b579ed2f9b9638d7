#pragma once

#include "app/cli/command.h"

namespace zarvel::cli {

Command addImportCommand(CLI::App& program);

}  // namespace zarvel::cli
