#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

namespace zarvel::engine {
class Reader;
}

namespace zarvel::app {

class TSplashForm;

// Start-up behind the splash, which this shows: the reader reads its settings and opens the
// database (reading an Access file into its own copy when needed) in a worker thread, so that
// the splash keeps painting and shows the progress. Returns once the splash has been seen for
// at least `splashAtLeast`; the caller takes it away. A failure of the start-up is thrown here,
// on the calling thread.
std::unique_ptr<engine::Reader> openReader(TSplashForm& splash,
                                           const std::filesystem::path& dataFolder,
                                           std::chrono::milliseconds splashAtLeast);

}  // namespace zarvel::app
