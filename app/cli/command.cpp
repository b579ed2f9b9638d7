#include "app/cli/command.h"

#include <memory>

#include "app/core/collection_path.h"
#include "app/core/messages.h"
#include "app/core/shared_files.h"

namespace zarvel::cli {

void addDataOption(CLI::App& command, std::string& into) {
    command
        .add_option("--data", into,
                    "the data folder, or its database file (default: the bundled sample)")
        ->type_name("DIR|FILE");
}

Command addDataCommand(CLI::App& program, const std::string& name, const std::string& description,
                       int (*run)(const std::string& data)) {
    auto data = std::make_shared<std::string>();
    CLI::App* command = program.add_subcommand(name, description);
    addDataOption(*command, *data);
    return {command, name + " [--data DIR|FILE]", [data, run] { return run(*data); }};
}

std::filesystem::path dataFolderOf(const std::string& named) {
    return named.empty() ? bundledSample() : collectionFolder(named);
}

engine::Reader::Options readerOptions(const std::filesystem::path& dataFolder) {
    engine::Reader::Options options;
    options.dataFolder = dataFolder;
    options.progress = progressOnStderr;
    options.buildSearchIndex = false;
    options.searchIndexWhenSearched = true;
    options.sharedFolder = sharedFolder();
    return options;
}

namespace {

bool quietProgress = false;

}  // namespace

void setQuietProgress(bool quiet) {
    quietProgress = quiet;
}

void progressOnStderr(std::string_view table, std::uint64_t done, std::uint64_t total) {
    if (quietProgress) return;
    messages::progress("Reading " + std::string(table) + ": " + std::to_string(done) + " of " +
                           std::to_string(total) + " rows",
                       done == total);
}

void indexProgressOnStderr(std::uint64_t done, std::uint64_t total) {
    if (quietProgress) return;
    messages::progress("Indexing the questions for search: " + std::to_string(done) + " of " +
                           std::to_string(total),
                       done == total);
}

std::string sizeText(std::uintmax_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace zarvel::cli
