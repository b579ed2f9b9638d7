#pragma once

namespace zarvel::cli {

// zarvel-cli serve --data DIR [--listen ADDR:PORT] [--threads N]: the collection's pages over
// HTTP. `argv[0]` is "serve". Returns the exit status.
int serveCommand(int argc, char** argv);

}  // namespace zarvel::cli
