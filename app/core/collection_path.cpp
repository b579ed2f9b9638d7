#include "app/core/collection_path.h"

#include <string>

#include "app/core/failure.h"
#include "app/core/ini_file.h"
#include "app/core/schema.h"
#include "app/core/text_rules.h"

namespace zarvel {

namespace fs = std::filesystem;

namespace {

bool isDatabaseFile(const fs::path& file) {
    return isAccessFileName(file) || isSqliteFileName(file);
}

Failure notACollection(const std::string& what) {
    return Failure(what, Failure::Kind::NotACollection);
}

}  // namespace

fs::path collectionFolder(const fs::path& named) {
    std::error_code ec;
    const fs::path path = fs::absolute(named, ec).lexically_normal();
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) throw notACollection("The file " + named.string() + " does not exist");

    if (fs::is_directory(status)) {
        if (!fs::exists(path / "settings.ini", ec)) {
            throw notACollection("The folder " + named.string() +
                                 " is not a collection: it has no settings.ini");
        }
        return path;
    }
    const fs::path folder = path.parent_path();
    if (path.filename() == "settings.ini") return folder;
    if (!fs::is_regular_file(status) || !isDatabaseFile(path)) {
        throw notACollection(
            "The file " + named.string() +
            " is not a collection: open a .mdb, .accdb, .sqlite or .db file, or the "
            "folder that holds settings.ini");
    }
    const fs::path settings = folder / "settings.ini";
    if (!fs::exists(settings, ec)) {
        throw notACollection("The file " + named.string() + " cannot be opened: its folder " +
                             folder.string() + " has no settings.ini");
    }
    // Another database named in the settings would show the wrong collection.
    const std::string dbName = readSchema(IniFile::load(settings)).dbName;
    if (dbName != path.filename().string()) {
        throw notACollection("The file " + named.string() +
                             " cannot be opened: " + settings.string() + " names the database " +
                             (dbName.empty() ? "(none)" : dbName) + " instead");
    }
    return folder;
}

bool isAccessFileName(const fs::path& file) {
    const std::string ext = text::lowerAscii(file.extension().string());
    return ext == ".mdb" || ext == ".accdb";
}

bool isSqliteFileName(const fs::path& file) {
    const std::string ext = text::lowerAscii(file.extension().string());
    return ext == ".sqlite" || ext == ".db";
}

}  // namespace zarvel
