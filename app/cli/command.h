#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/engine/reader.h"

namespace zarvel::cli {

// One subcommand of zarvel-cli. Its add...Command function puts its parser on the program's
// and returns this; once the line is parsed, the chosen command's `run` gives the exit status.
// A new subcommand is a file with that function and one line in main.cpp.
struct Command {
    CLI::App* parser = nullptr;
    std::string usage;  // its line of the short usage, after "zarvel-cli "
    std::function<int()> run;
};

// The --data option: a data folder, or the database file (or settings.ini) inside one.
void addDataOption(CLI::App& command, std::string& into);

// A subcommand whose one option is --data; `run` gets what it named.
Command addDataCommand(CLI::App& program, const std::string& name, const std::string& description,
                       int (*run)(const std::string& data));

// The data folder of what --data named; the bundled sample when it named nothing.
std::filesystem::path dataFolderOf(const std::string& named);

// The engine on that data folder as the commands use it: import progress on standard error,
// the shared page files for what the folder lacks, and no index build for one page.
engine::Reader::Options readerOptions(const std::filesystem::path& dataFolder);

// "Reading TABLE: N of M rows" on standard error: on a terminal, one line written over as the
// rows go; elsewhere, the finished line alone.
void progressOnStderr(std::string_view table, std::uint64_t done, std::uint64_t total);

// "Indexing the questions for search: N of M" on standard error, in the same way.
void indexProgressOnStderr(std::uint64_t done, std::uint64_t total);

// No progress at all (--quiet).
void setQuietProgress(bool quiet);

// "1234567 bytes".
std::string sizeText(std::uintmax_t bytes);

}  // namespace zarvel::cli
