#include "app/cli/command.h"

#include <cstdio>
#include <memory>

#include "app/core/collection_path.h"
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
    options.sharedFolder = sharedFolder();
    return options;
}

void progressOnStderr(std::string_view table, std::uint64_t done, std::uint64_t total) {
    std::fprintf(stderr, "\rReading %.*s: %llu of %llu rows", static_cast<int>(table.size()),
                 table.data(), static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total));
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

void indexProgressOnStderr(std::uint64_t done, std::uint64_t total) {
    std::fprintf(stderr, "\rIndexing the questions for search: %llu of %llu",
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total));
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string sizeText(std::uintmax_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace zarvel::cli
