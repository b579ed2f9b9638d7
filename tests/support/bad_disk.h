#pragma once

#include <string>

namespace zarvel::testing {

// A disk that gives back other bytes than it was given: SQLite's default VFS, wrapped, so that
// every page read of a file whose name holds the chosen text comes back with one bit flipped.
// Installed before anything opens a cache file (the page checks take the default VFS beneath
// them when first used), for instance from a static initializer of the test's own file.
bool installBadDisk();

// The files opened from now on whose name holds `text` read back damaged; empty: none.
void spoilReadsOf(std::string text);

}  // namespace zarvel::testing
