// zarvel-cli: the reader's engine without a window. Each subcommand is a file of its own
// (render_command.cpp, ...); `zarvel-cli --help` lists them.

#include <algorithm>
#include <exception>
#include <iostream>
#include <vector>

#include "app/cli/clean_cache_command.h"
#include "app/cli/command.h"
#include "app/cli/import_command.h"
#include "app/cli/info_command.h"
#include "app/cli/render_command.h"
#include "app/cli/serve_command.h"
#include "app/core/build_info.h"
#include "app/core/folders.h"
#include "app/core/messages.h"
#include "app/db/library_versions.h"

namespace {

using namespace zarvel;

std::string cacheFolderText() {
    try {
        return userCacheFolder().string();
    } catch (const std::exception&) {
        return "$XDG_CACHE_HOME/zarvel, or ~/.cache/zarvel";
    }
}

std::string footer() {
    return "Without --data, the commands use the sample collection that comes with the "
           "program.\n"
           "Caches: the SQLite copies of Access files and the search indexes are kept in " +
           cacheFolderText() +
           " (snapshots/, search/), rebuilt when their database changes; `clean-cache` "
           "removes them.\n"
           "Exit status: 0 done, 1 failure (the reason on standard error), 2 wrong usage.";
}

std::string usage(const std::vector<cli::Command>& commands) {
    std::string text;
    for (const cli::Command& c : commands)
        text += (text.empty() ? "usage: zarvel-cli " : "       zarvel-cli ") + c.usage + "\n";
    return text + "       zarvel-cli --help | --version | COMMAND --help\n";
}

int run(int argc, char** argv) {
    CLI::App program("zarvel-cli: the Zarvel reader's pages, import and caches, without a window",
                     "zarvel-cli");
    program.set_version_flag(
        "--version", std::string("zarvel-cli ") + build::kVersion + "\n" + db::libraryVersions());
    program.require_subcommand(1);
    program.footer(footer());
    const std::vector<cli::Command> commands = {
        cli::addRenderCommand(program), cli::addImportCommand(program),
        cli::addInfoCommand(program),   cli::addCleanCacheCommand(program),
        cli::addServeCommand(program),
    };
    // The first word picks the command; CLI11 alone would only say that one is required.
    if (argc < 2) {
        messages::error("no command given");
        std::cerr << usage(commands);
        return 2;
    }
    {
        const std::string first = argv[1];
        const bool known =
            std::any_of(commands.begin(), commands.end(),
                        [&](const cli::Command& c) { return c.parser->get_name() == first; });
        const bool programOption = first == "-h" || first == "--help" || first == "--version";
        if (!known && !programOption) {
            messages::error(std::string("unknown ") +
                            (first.starts_with('-') ? "option " : "command ") + first);
            std::cerr << usage(commands);
            return 2;
        }
    }
    try {
        program.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return program.exit(e);  // --help and --version
        messages::error(e.what());
        std::cerr << usage(commands);
        return 2;
    }
    for (const cli::Command& c : commands) {
        if (c.parser->parsed()) return c.run();
    }
    return 2;
}

}  // namespace

// A failure anywhere, the commands' set-up included, ends the program with its message.
int main(int argc, char** argv) {
    messages::setProgram("zarvel-cli");
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        messages::error(e.what());
        return 1;
    }
}
