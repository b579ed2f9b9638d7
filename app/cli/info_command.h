#pragma once

#include "app/cli/command.h"

namespace zarvel::cli {

Command addInfoCommand(CLI::App& program);

}  // namespace zarvel::cli
