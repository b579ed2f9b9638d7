#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

namespace zarvel::engine {
class Reader;
}

namespace zarvel::app {

// Start-up behind the splash: the reader reads its settings and opens the database (reading an
// Access file into its own copy when needed) in a worker thread, so that the splash keeps
// painting and shows the progress. The splash stays at least `splashAtLeast`, and goes when
// this returns. A failure of the start-up is thrown here, on the calling thread.
std::unique_ptr<engine::Reader> openReader(const std::filesystem::path& dataFolder,
                                           std::chrono::milliseconds splashAtLeast);

}  // namespace zarvel::app
