#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "server/http_message.h"

namespace zarvel::server {

class AccessLog;

// HTTP/1.1 on Boost.Beast: reads each request's head within the limits, refuses what the site
// does not serve (methods other than GET and HEAD, bodies, oversized lines and headers, an
// HTTP/1.1 request without Host) and passes the rest to the handler. Each thread runs a
// context of its own, and each connection stays on one of them.
class HttpServer {
public:
    // Answers a request by calling `respond` once, from any thread, at once or later: work
    // that takes long goes elsewhere, so that the connections of the thread go on.
    using Respond = std::function<void(HttpResponse)>;
    using Handler = std::function<void(const HttpRequest&, Respond)>;
    // Answers on the thread that read the request.
    using SyncHandler = std::function<HttpResponse(const HttpRequest&)>;

    struct Limits {
        std::size_t targetBytes = 4096;         // a longer request target: 414
        std::size_t headerBytes = 8192;         // longer header fields, all together: 431
        std::chrono::seconds readTimeout{10};   // for the whole head of a request
        std::chrono::seconds writeTimeout{30};  // for the whole response
        std::size_t requestsPerConnection = 1000;
        // Connections at once, in all and from one client address. Beyond either, the
        // connection that has waited longest for its next request (a slow head, an idle
        // keep-alive) makes room for the new one; when none waits, the new one is answered
        // 503 (in all) or 429 (its address) and closed.
        std::size_t connections = 10000;
        std::size_t connectionsPerAddress = 256;
        std::chrono::milliseconds drainTime{5000};  // for the requests under way at a stop
    };

    // Binds at once; a failure to bind is a zarvel::Failure. Port 0 takes a free one.
    HttpServer(Handler handler, const std::string& address, unsigned short port,
               const Limits& limits);
    HttpServer(SyncHandler handler, const std::string& address, unsigned short port,
               const Limits& limits);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    unsigned short port() const;
    // "127.0.0.1:8080", "[::1]:8080".
    std::string endpoint() const;

    // Every answer from now on goes into this log too (see AccessLog).
    void logTo(std::shared_ptr<AccessLog> log);

    // From now on SIGINT and SIGTERM stop the server, also one that arrives before run(), and
    // SIGHUP opens the access log again (after it was rotated): call it before saying that the
    // server is ready.
    void stopOnSignals();

    // Serves on `threads` threads (this one among them) until stopped.
    void run(std::size_t threads);

    // Stops accepting, closes the connections that wait for a request and lets the requests
    // under way finish (for drainTime at most); run() then returns. From any thread, also
    // before run().
    void stop();

    struct Impl;  // the sessions reach it

private:
    std::unique_ptr<Impl> impl_;
};

// "ADDR:PORT" or "[ADDR]:PORT"; false when it is not that.
bool splitListenAddress(const std::string& text, std::string& address, unsigned short& port);

}  // namespace zarvel::server
