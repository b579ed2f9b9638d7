#pragma once

#include "app/cli/command.h"

namespace zarvel::cli {

// serve [--data DIR|FILE] [--listen ADDR:PORT] [--threads N]: the collection's pages over HTTP.
Command addServeCommand(CLI::App& program);

}  // namespace zarvel::cli
