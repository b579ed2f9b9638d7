#include "app/cli/serve_command.h"

#include <algorithm>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>

#include "app/core/failure.h"
#include "app/core/messages.h"
#include "server/access_log.h"
#include "server/http_server.h"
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
    std::string data;
    std::string listen = "127.0.0.1:8080";
    std::size_t threads = 0;
    std::string accessLog;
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
    // Few arenas: the memory a search frees goes back to a shared heap, not one of dozens.
    mallopt(M_ARENA_MAX, 4);

    // Lines from the threads that serve and watch the collection name the command.
    const messages::ProgramName name("zarvel-cli serve");
    // The search index is built before the server accepts a request, so that no search scans.
    server::Site::Options options;
    options.connections = threads;
    options.searchThreads = std::max<std::size_t>(2, threads / 2);
    options.indexProgress = indexProgressOnStderr;
    server::Site site(readerOptions(dataFolderOf(o.data)), options);
    server::HttpServer http(
        [&site](const server::HttpRequest& r, const server::HttpServer::Respond& respond) {
            site.handle(r, respond);
        },
        address, port, limits);
    if (!o.accessLog.empty()) http.logTo(std::make_shared<server::AccessLog>(o.accessLog));
    http.stopOnSignals();
    std::cout << "Serving " << site.collection().dataFolder() << " at http://" << http.endpoint()
              << "/ on " << threads << " threads (Ctrl+C stops)" << std::endl;
    http.run(threads);
    site.finishSearches();
    std::cout << "Stopped" << std::endl;
    return 0;
}

}  // namespace

Command addServeCommand(CLI::App& program) {
    auto options = std::make_shared<ServeOptions>();
    CLI::App* command = program.add_subcommand(
        "serve", "serve the collection's pages over HTTP to any browser, until Ctrl+C or SIGTERM");
    addDataOption(*command, options->data);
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
    return {command,
            "serve [--data DIR|FILE] [--listen ADDR:PORT] [--threads N] [--access-log FILE|-]\n"
            "                 [--connections N] [--connections-per-address N]",
            [options] { return serve(*options); }};
}

}  // namespace zarvel::cli
