// zarvel-cli: the reader's engine without a window.
//   zarvel-cli render [--data DIR] [--search TEXT [--exact] [--scope ID]] [ADDRESS]
//   zarvel-cli import [--data DIR]

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/json.h"
#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/text_rules.h"
#include "app/db/query.h"
#include "app/engine/reader.h"
#include "browser/memory_document.h"
#include "page/page_files.h"
#include "search/search_command.h"

namespace {

using namespace zarvel;

constexpr const char* kUsage =
    "usage: zarvel-cli render [--data DIR] [--search TEXT [--exact] [--scope ID]] [ADDRESS]\n"
    "       zarvel-cli import [--data DIR]\n";

struct Arguments {
    std::string command;
    std::filesystem::path dataFolder;
    std::optional<std::string> search;
    bool exact = false;
    std::int32_t scope = -1;
    std::string address;
};

[[noreturn]] void usageError(const std::string& message) {
    std::cerr << "zarvel-cli: " << message << "\n" << kUsage;
    std::exit(2);
}

Arguments parse(int argc, char** argv) {
    Arguments a;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) usageError("no command given");
    a.command = args[0];
    if (a.command != "render" && a.command != "import") usageError("unknown command " + a.command);
    bool haveAddress = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) usageError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--data") {
            a.dataFolder = value();
        } else if (arg == "--search" && a.command == "render") {
            a.search = value();
        } else if (arg == "--exact" && a.command == "render") {
            a.exact = true;
        } else if (arg == "--scope" && a.command == "render") {
            if (!text::tryToInt32(value(), a.scope)) usageError("--scope needs a whole number");
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (a.command == "render" && !haveAddress && (arg.empty() || arg[0] != '-')) {
            a.address = arg;
            haveAddress = true;
        } else {
            usageError("unexpected argument " + arg);
        }
    }
    if ((a.exact || a.scope != -1) && !a.search) usageError("--exact and --scope go with --search");
    if (a.dataFolder.empty()) a.dataFolder = programFolder() / "data";
    return a;
}

void progressOnStderr(std::string_view table, std::uint64_t done, std::uint64_t total) {
    std::fprintf(stderr, "\rReading %.*s: %llu of %llu rows", static_cast<int>(table.size()),
                 table.data(), static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total));
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

int render(const Arguments& a) {
    // One page: an index that is not there yet is not worth building for it.
    engine::Reader reader({a.dataFolder, {}, {}, progressOnStderr, false, {}});
    reader.activate();
    const std::string start = reader.showBaseContent();

    // Only the parameter part counts; the path before it is the start page's own.
    const std::size_t q = a.address.find('?');
    const std::string address = start + (q == std::string::npos ? "" : a.address.substr(q));
    browser::MemoryDocument document(page::LoadFromFile(reader.state().indexFile), address);

    const content::SearchBox box{a.search.value_or(""), a.exact};
    reader.fillAfterLoad(document, box);
    if (a.search && !reader.search(document, box, a.scope)) {
        std::cerr << search::kShortPhraseMessage << "\n";
        return 1;
    }

    const ViewerState& s = reader.state();
    std::cout << "{\"address\":" << cli::jsonString(document.address())
              << ",\"dataDir\":" << cli::jsonString(s.dataDir)
              << ",\"indexPath\":" << cli::jsonString(s.indexPath)
              << ",\"page_content\":" << cli::jsonString(document.innerHtml("page_content"))
              << ",\"google\":" << cli::jsonString(document.innerHtml("google")) << "}\n";
    return 0;
}

int import(const Arguments& a) {
    engine::Reader reader({a.dataFolder, {}, {}, progressOnStderr, false, {}});
    const db::Database& db = reader.database();
    std::cerr << (db.snapshotRebuilt() ? "Built " : "Up to date: ") << db.engineFile().string()
              << "\n";

    const db::SearchIndexFile& index = reader.searchIndexFile();
    const auto start = std::chrono::steady_clock::now();
    try {
        const bool built = index.build([](std::uint64_t done, std::uint64_t total) {
            std::fprintf(stderr, "\rIndexing the questions for search: %llu of %llu",
                         static_cast<unsigned long long>(done),
                         static_cast<unsigned long long>(total));
            if (done == total) std::fputc('\n', stderr);
            std::fflush(stderr);
        });
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (built) {
            std::fprintf(stderr, "Built the search index %s in %.1f s\n", index.file().c_str(),
                         took.count());
        } else {
            std::cerr << "Up to date: " << index.file().string() << "\n";
        }
    } catch (const Failure& e) {
        // The reader searches without it, only slower.
        std::cerr << "\nNo search index: " << e.what() << "\n";
    }
    for (const std::string& table :
         {reader.schema().subjectsTable, reader.schema().questionsTable}) {
        db::Query q(db);
        q.setSql("Select count(*) as n from " + table);
        q.open();
        std::cout << table << "\t" << q.fieldAsInteger("n") << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments args = parse(argc, argv);
    try {
        return args.command == "render" ? render(args) : import(args);
    } catch (const std::exception& e) {
        std::cerr << "zarvel-cli: " << e.what() << "\n";
        return 1;
    }
}
