#pragma once

#include "app/cli/command.h"

namespace zarvel::cli {

Command addRenderCommand(CLI::App& program);

}  // namespace zarvel::cli
