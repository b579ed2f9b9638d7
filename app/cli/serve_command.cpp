#include "app/cli/serve_command.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/text_rules.h"
#include "app/engine/reader.h"
#include "server/http_server.h"
#include "server/site.h"

namespace zarvel::cli {

namespace {

constexpr const char* kServeUsage =
    "usage: zarvel-cli serve [--data DIR] [--listen ADDR:PORT] [--threads N]\n";

struct ServeArguments {
    std::filesystem::path dataFolder;
    std::string address = "127.0.0.1";
    unsigned short port = 8080;
    std::size_t threads = 0;
};

[[noreturn]] void serveUsageError(const std::string& message) {
    std::cerr << "zarvel-cli: " << message << "\n" << kServeUsage;
    std::exit(2);
}

ServeArguments parseServe(int argc, char** argv) {
    ServeArguments a;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) serveUsageError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--data") {
            a.dataFolder = value();
        } else if (arg == "--listen") {
            if (!server::splitListenAddress(value(), a.address, a.port)) {
                serveUsageError("--listen needs ADDR:PORT, such as 127.0.0.1:8080");
            }
        } else if (arg == "--threads") {
            std::int32_t n = 0;
            if (!text::tryToInt32(value(), n) || n < 1 || n > 256) {
                serveUsageError("--threads needs a whole number from 1 to 256");
            }
            a.threads = static_cast<std::size_t>(n);
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kServeUsage;
            std::exit(0);
        } else {
            serveUsageError("unexpected argument " + arg);
        }
    }
    if (a.dataFolder.empty()) a.dataFolder = programFolder() / "data";
    if (a.threads == 0)
        a.threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 16);
    return a;
}

void tableProgress(std::string_view table, std::uint64_t done, std::uint64_t total) {
    std::fprintf(stderr, "\rReading %.*s: %llu of %llu rows", static_cast<int>(table.size()),
                 table.data(), static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total));
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Searches of three characters or more need the index; the server builds it before it
// accepts a request, so that none of them scans.
void buildSearchIndex(const engine::Reader& reader) {
    const db::SearchIndexFile& index = reader.searchIndexFile();
    try {
        index.build([](std::uint64_t done, std::uint64_t total) {
            std::fprintf(stderr, "\rIndexing the questions for search: %llu of %llu",
                         static_cast<unsigned long long>(done),
                         static_cast<unsigned long long>(total));
            if (done == total) std::fputc('\n', stderr);
            std::fflush(stderr);
        });
    } catch (const Failure& e) {
        std::cerr << "\nNo search index (every search reads the whole text): " << e.what() << "\n";
    }
}

}  // namespace

int serveCommand(int argc, char** argv) {
    const ServeArguments a = parseServe(argc, argv);
    try {
        engine::Reader reader({a.dataFolder, {}, {}, tableProgress, false});
        buildSearchIndex(reader);
        reader.activate();

        server::Site::Options options;
        options.connections = a.threads;
        server::Site site(reader, options);
        server::HttpServer http([&site](const server::HttpRequest& r) { return site.handle(r); },
                                a.address, a.port, {});
        std::cout << "Serving " << reader.state().dataFolder << " at http://" << http.endpoint()
                  << "/ on " << a.threads << " threads (Ctrl+C stops)" << std::endl;
        http.run(a.threads, true);
        std::cout << "Stopped" << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "zarvel-cli: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace zarvel::cli
