#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace zarvel::testing {

// A name that does not open as a collection, and a part of what the refusal says.
struct Unopenable {
    std::filesystem::path named;
    std::string said;
};

// Files made under `at` that both programs refuse alike: a missing database, a file of another
// kind, and Access files whose folder has no settings.ini.
inline std::vector<Unopenable> makeUnopenableFiles(const std::filesystem::path& at) {
    writeFile(at / "notes.txt", "x");
    std::filesystem::create_directories(at / "lonely");
    writeFile(at / "lonely" / "other.mdb", "x");
    writeFile(at / "lonely" / "q.accdb", "x");
    return {
        {at / "nowhere.mdb", "does not exist"},
        {at / "notes.txt", "is not a collection"},
        {at / "lonely" / "other.mdb", "has no settings.ini"},
        {at / "lonely" / "q.accdb", "has no settings.ini"},
    };
}

}  // namespace zarvel::testing
