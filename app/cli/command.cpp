#include "app/cli/command.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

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

namespace {

bool quietProgress = false;
bool lineOpen = false;  // a terminal's progress line waits for its end

bool stderrIsTerminal() {
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    return terminal;
}

// On a terminal the line is written over as the count goes; a pipe or a file gets the finished
// line alone, so that a log holds no carriage returns.
void progressLine(const std::string& text, std::uint64_t done, std::uint64_t total) {
    if (quietProgress) return;
    if (stderrIsTerminal()) {
        std::fprintf(stderr, "\r%s", text.c_str());
        lineOpen = done != total;
        if (!lineOpen) std::fputc('\n', stderr);
    } else if (done == total) {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    std::fflush(stderr);
}

std::string count(std::uint64_t done, std::uint64_t total) {
    return std::to_string(done) + " of " + std::to_string(total);
}

}  // namespace

void endProgressLine() {
    if (!lineOpen) return;
    std::fputc('\n', stderr);
    lineOpen = false;
}

void setQuietProgress(bool quiet) {
    quietProgress = quiet;
}

void progressOnStderr(std::string_view table, std::uint64_t done, std::uint64_t total) {
    progressLine("Reading " + std::string(table) + ": " + count(done, total) + " rows", done,
                 total);
}

void indexProgressOnStderr(std::uint64_t done, std::uint64_t total) {
    progressLine("Indexing the questions for search: " + count(done, total), done, total);
}

std::string sizeText(std::uintmax_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace zarvel::cli
