#pragma once

#include <filesystem>

namespace zarvel {

// What a person sets for the reader itself, whatever the collection: in
// $XDG_CONFIG_HOME/zarvel/reader.ini, never beside the data.
struct ReaderPreferences {
    enum class Theme { Light, Dark, Desktop };

    double defaultZoom = 1.0;  // what a first run and Ctrl+0 give, 0.5 to 3.0
    int fontSize = 0;          // the pages' text in pixels, 12 to 32; 0: as the pages set it
    Theme theme = Theme::Light;
    bool keepHistory = true;

    bool operator==(const ReaderPreferences&) const = default;
};

std::filesystem::path preferencesFile();

// The preferences in `file`; the defaults when it is missing. A file that cannot be read as
// preferences (a line that is none of them, a value out of its range) is named on standard
// error, set aside beside itself (".damaged") and written again with the defaults.
ReaderPreferences loadPreferences(const std::filesystem::path& file);

// Writes them whole (atomic_file); a Failure names the file.
void savePreferences(const std::filesystem::path& file, const ReaderPreferences& preferences);

}  // namespace zarvel
