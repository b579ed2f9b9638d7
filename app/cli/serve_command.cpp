#include "app/cli/serve_command.h"

#include <algorithm>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "app/core/failure.h"
#include "app/core/messages.h"
#include "server/access_log.h"
#include "server/http_server.h"
#include "server/library.h"
#include "server/site.h"

namespace zarvel::cli {

namespace {

constexpr std::size_t kMostThreads = 256;

// One a core, as the help says, and at least two, so that a slow answer does not hold the
// others.
std::size_t defaultThreads() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 16);
}

struct ServeOptions {
    std::vector<std::string> data;
    std::string listen = "127.0.0.1:8080";
    std::size_t threads = 0;
    std::string accessLog;
    std::string basePath = "/";
    std::size_t pageCacheMiB = 4;
    server::HttpServer::Limits limits;
};

// As many connections as the file descriptors allow: the soft limit raised to the hard one,
// with room kept for the collection's files.
std::size_t connectionsAllowed(std::size_t asked) {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return asked;
    if (files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        ::getrlimit(RLIMIT_NOFILE, &files);
    }
    constexpr rlim_t kKept = 256;
    if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur <= kKept) return asked;
    return std::min<std::size_t>(asked, files.rlim_cur - kKept);
}

int serve(const ServeOptions& o) {
    std::string address;
    unsigned short port = 0;
    server::splitListenAddress(o.listen, address, port);  // checked by the option
    const std::size_t threads = o.threads != 0 ? o.threads : defaultThreads();
    server::HttpServer::Limits limits = o.limits;
    limits.connections = connectionsAllowed(limits.connections);
    // Blocks above 128 KiB (a long search's text, a compressor's state) come from the system
    // and go back to it when freed; the threshold no longer rises after the first of them.
    // Every thread keeps an arena of its own: shared ones make the threads wait on their locks.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);

    // Lines from the threads that serve and watch the collection name the command.
    const messages::ProgramName name("zarvel-cli serve");
    // The search index is built before the server accepts a request, so that no search scans.
    server::Site::Options options;
    options.connections = threads;
    options.searchThreads = std::max<std::size_t>(2, threads / 2);
    options.indexProgress = indexProgressOnStderr;
    options.paths = server::WebPaths(o.basePath);
    options.resultCacheBytes = o.pageCacheMiB << 20;

    // One collection keeps the base; several go below it, each under its name.
    std::unique_ptr<server::Site> site;
    std::unique_ptr<server::Library> library;
    server::HttpServer::Handler handler;
    std::string what;
    if (o.data.size() <= 1) {
        site = std::make_unique<server::Site>(
            readerOptions(dataFolderOf(o.data.empty() ? std::string() : o.data[0])), options);
        handler = [&site](const server::HttpRequest& r,
                          const server::HttpServer::Respond& respond) { site->handle(r, respond); };
        what = site->collection().dataFolder();
    } else {
        std::vector<server::Library::Collection> collections;
        for (const std::string& named : o.data) {
            const std::size_t eq = named.find('=');
            std::string folderName = named;
            std::string collectionName;
            if (eq != std::string::npos && server::isCollectionName(named.substr(0, eq))) {
                collectionName = named.substr(0, eq);
                folderName = named.substr(eq + 1);
            }
            const std::filesystem::path folder = dataFolderOf(folderName);
            if (collectionName.empty()) {
                collectionName = folder.filename().string();
                // A folder named with its trailing "/".
                if (collectionName.empty()) collectionName = folder.parent_path().filename();
            }
            if (!server::isCollectionName(collectionName)) {
                throw Failure("The collection " + named +
                              " needs a name of letters, digits, - _ and ."
                              " in its address: --data NAME=" +
                              folderName);
            }
            for (const server::Library::Collection& c : collections) {
                if (c.name == collectionName) {
                    throw Failure("Two collections are named " + collectionName +
                                  ": give one another name with --data NAME=DIR");
                }
            }
            collections.push_back({collectionName, readerOptions(folder)});
        }
        library = std::make_unique<server::Library>(collections, options);
        handler = [&library](const server::HttpRequest& r,
                             const server::HttpServer::Respond& respond) {
            library->handle(r, respond);
        };
        what = std::to_string(collections.size()) + " collections";
    }
    server::HttpServer http(handler, address, port, limits);
    if (!o.accessLog.empty()) http.logTo(std::make_shared<server::AccessLog>(o.accessLog));
    http.stopOnSignals();
    std::cout << "Serving " << what << " at http://" << http.endpoint() << options.paths.base()
              << " on " << threads << " threads (Ctrl+C stops)" << std::endl;
    http.run(threads);
    if (site) site->finishSearches();
    if (library) library->finishSearches();
    std::cout << "Stopped" << std::endl;
    return 0;
}

}  // namespace

Command addServeCommand(CLI::App& program) {
    auto options = std::make_shared<ServeOptions>();
    CLI::App* command = program.add_subcommand(
        "serve", "serve the collection's pages over HTTP to any browser, until Ctrl+C or SIGTERM");
    command
        ->add_option("--data", options->data,
                     "the data folder, or its database file (default: the bundled sample); "
                     "given again, each collection is served under /NAME/, its folder's name or "
                     "the NAME of NAME=DIR, with a page at / that lists them")
        ->type_name("[NAME=]DIR|FILE");
    command
        ->add_option("--listen", options->listen,
                     "the address and port to listen on (default: 127.0.0.1:8080)")
        ->type_name("ADDR:PORT")
        ->check(CLI::Validator(
            [](std::string& text) {
                std::string address;
                unsigned short port = 0;
                return server::splitListenAddress(text, address, port)
                           ? std::string()
                           : std::string("needs ADDR:PORT, such as 127.0.0.1:8080");
            },
            ""));
    // The validators' own descriptions would stand beside the type in the help.
    command
        ->add_option("--threads", options->threads,
                     "threads that answer requests, 1 to " + std::to_string(kMostThreads) +
                         " (default: one a core, at least 2 and at most 16)")
        ->type_name("N")
        ->check(CLI::Range(std::size_t{1}, kMostThreads).description(""));
    command
        ->add_option("--access-log", options->accessLog,
                     "a line for every answer, in the combined format, added to FILE (- for "
                     "standard output); SIGHUP opens it again after a rotation")
        ->type_name("FILE|-");
    command
        ->add_option("--connections", options->limits.connections,
                     "connections at once (default: 10000, fewer when the file limit is lower)")
        ->type_name("N")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}).description(""));
    command
        ->add_option("--connections-per-address", options->limits.connectionsPerAddress,
                     "connections at once from one client address (default: 256; raise it "
                     "behind a proxy, whose connections all come from its address)")
        ->type_name("N")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}).description(""));
    command
        ->add_option("--page-cache", options->pageCacheMiB,
                     "MiB of recent pages kept, shared by the collections (default: 4; 0 keeps "
                     "none)")
        ->type_name("MIB")
        ->check(CLI::Range(std::size_t{0}, std::size_t{65536}).description(""));
    command
        ->add_option("--base-path", options->basePath,
                     "the path the site's addresses start with, behind a proxy that serves it "
                     "under a prefix (default: /)")
        ->type_name("/PATH/")
        ->check(CLI::Validator(
            [](std::string& text) {
                const bool plain = !text.empty() && text.find("..") == std::string::npos &&
                                   text.find("//") == std::string::npos &&
                                   text.find_first_not_of(
                                       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       "0123456789-._~/") == std::string::npos;
                return plain ? std::string()
                             : std::string(
                                   "needs a plain path of letters, digits, - . _ ~ and "
                                   "/, such as /qa/");
            },
            ""));
    return {
        command,
        "serve [--data [NAME=]DIR|FILE]... [--listen ADDR:PORT] [--threads N] [--base-path "
        "/PATH/]\n"
        "                 [--access-log FILE|-] [--connections N] [--connections-per-address N]\n"
        "                 [--page-cache MIB]",
        [options] { return serve(*options); }};
}

}  // namespace zarvel::cli
