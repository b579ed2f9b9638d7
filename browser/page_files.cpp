#include "browser/page_files.h"

#include "app/core/folders.h"
#include "app/core/shared_files.h"

namespace zarvel::browser {

namespace fs = std::filesystem;

bool PageFiles::isStartPage(const fs::path& file) const {
    return !file.empty() && file.lexically_normal() == startPage.lexically_normal();
}

bool PageFiles::admits(const fs::path& file) const {
    if (file.empty() || !file.is_absolute()) return false;
    if (isStartPage(file)) return true;
    for (const char* name : kPageFiles) {
        if (isWithin(file.lexically_normal(), folder / name)) return true;
    }
    return false;
}

}  // namespace zarvel::browser
