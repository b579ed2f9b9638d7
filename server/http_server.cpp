#include "server/http_server.h"

#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <csignal>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/core/failure.h"
#include "app/core/messages.h"
#include "app/core/text_rules.h"
#include "server/access_log.h"

namespace zarvel::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {
class Session;

std::int64_t nowTicks() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}
}  // namespace

struct HttpServer::Impl {
    using Guard = net::executor_work_guard<net::io_context::executor_type>;

    Impl(Handler h, const Limits& l)
        : handler(std::move(h)),
          limits(l),
          contexts(1),
          acceptor(contexts[0]),
          retry(contexts[0]),
          drainTimer(contexts[0]) {}

    void accept();
    // Takes the new connection in, or answers it with a refusal.
    void admit(tcp::socket socket);
    void beginStop();
    void drain(std::chrono::steady_clock::time_point deadline);
    void forget(Session* session, const std::string& address);

    Handler handler;
    Limits limits;
    std::shared_ptr<AccessLog> log;
    std::atomic<std::size_t> sessions{0};
    std::atomic<bool> stopping{false};
    // The connections by client address, for the caps and for a stop to reach them.
    std::mutex registryMutex;
    std::unordered_map<std::string, std::vector<std::pair<Session*, std::weak_ptr<Session>>>>
        byAddress;
    // The first runs the acceptor and the timers; the connections are dealt to all in turn.
    std::deque<net::io_context> contexts;
    std::vector<Guard> guards;
    std::size_t nextContext = 0;
    tcp::acceptor acceptor;
    net::steady_timer retry;
    net::steady_timer drainTimer;
    tcp::endpoint bound;  // kept for after the acceptor closes
    std::optional<net::signal_set> signals;
    std::optional<net::signal_set> hangup;
};

namespace {

std::string reasonText(int status) {
    const auto reason = http::obsolete_reason(static_cast<http::status>(status));
    return std::string(reason.data(), reason.size());
}

HttpResponse refusal(int status, std::vector<std::pair<std::string, std::string>> headers = {}) {
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = std::to_string(status) + " " + reasonText(status) + "\n";
    r.headers = std::move(headers);
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return r;
}

class Session : public std::enable_shared_from_this<Session> {
public:
    // A new connection waits for its first request from the start.
    Session(tcp::socket socket, std::string address, HttpServer::Impl& server)
        : stream_(std::move(socket)),
          address_(std::move(address)),
          server_(&server),
          idleSince_(nowTicks()) {}
    ~Session() { server_->forget(this, address_); }

    void start() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
    }

    // Since when it waits for its next request; 0 while it reads one or answers.
    std::int64_t idleSince() const { return idleSince_.load(std::memory_order_relaxed); }
    // Taken as the one to make room; false when another took it first or it no longer waits.
    bool claimIdle(std::int64_t since) {
        return idleSince_.compare_exchange_strong(since, 0, std::memory_order_relaxed);
    }

    // A connection that waits for its next request is closed: at a stop, or to make room for
    // a new one. One under way finishes its answer first.
    void closeWhenIdle() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            if (self->waiting_) self->close();
        });
    }

    // Answers a connection that was not taken, without reading its request.
    void turnAway(int status) {
        net::dispatch(stream_.get_executor(), [self = shared_from_this(), status] {
            self->log_ = {};
            self->write(refusal(status, {{"Retry-After", "5"}}), false, false, 11);
        });
    }

private:
    const HttpServer::Limits& limits() const { return server_->limits; }

    void read() {
        if (server_->stopping.load()) return close();
        waiting_ = true;
        idleSince_.store(nowTicks(), std::memory_order_relaxed);
        parser_.emplace();
        parser_->header_limit(
            static_cast<std::uint32_t>(limits().targetBytes + limits().headerBytes + 256));
        stream_.expires_after(limits().readTimeout);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHead(ec); });
    }

    // The request line is what fills the buffer when no line has ended in it yet.
    bool requestLineTooLong() const {
        const std::string seen = beast::buffers_to_string(buffer_.data());
        const std::size_t eol = seen.find("\r\n");
        return eol == std::string::npos || eol > limits().targetBytes + 32;
    }

    void onHead(beast::error_code ec) {
        waiting_ = false;
        idleSince_.store(0, std::memory_order_relaxed);
        log_ = {};
        if (ec == http::error::header_limit) {
            refuse(requestLineTooLong() ? 414 : 431, {}, false);
            return;
        }
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == net::error::eof || ec == net::error::connection_reset ||
            ec == net::error::operation_aborted) {
            close();
            return;
        }
        if (ec) {
            refuse(400, {}, false);
            return;
        }
        const auto& req = parser_->get();
        log_.requestLine = std::string(req.method_string()) + " " + std::string(req.target()) +
                           " HTTP/" + std::to_string(req.version() / 10) + "." +
                           std::to_string(req.version() % 10);
        if (const auto it = req.find(http::field::referer); it != req.end()) {
            log_.referer = std::string(it->value());
        }
        if (const auto it = req.find(http::field::user_agent); it != req.end()) {
            log_.userAgent = std::string(it->value());
        }
        if (req.target().size() > limits().targetBytes) {
            refuse(414, {}, false);
            return;
        }
        std::size_t headerBytes = 0;
        for (const auto& field : req)
            headerBytes += field.name_string().size() + field.value().size() + 4;
        if (headerBytes > limits().headerBytes) {
            refuse(431, {}, false);
            return;
        }
        const bool head = req.method() == http::verb::head;
        if (req.method() != http::verb::get && !head) {
            refuse(405, {{"Allow", "GET, HEAD"}}, head);
            return;
        }
        if (req.version() >= 11 && req.find(http::field::host) == req.end()) {
            // HTTP/1.1 asks for it on every request.
            refuse(400, {}, head);
            return;
        }
        if (!parser_->is_done()) {
            // A GET with a body: nothing here reads one.
            refuse(400, {}, head);
            return;
        }

        HttpRequest request;
        request.method = head ? "HEAD" : "GET";
        request.target = std::string(req.target());
        if (const auto it = req.find(http::field::if_none_match); it != req.end()) {
            request.ifNoneMatch = std::string(it->value());
        }
        if (const auto it = req.find(http::field::host); it != req.end()) {
            request.host = std::string(it->value());
        }
        if (const auto it = req.find(http::field::accept_encoding); it != req.end()) {
            request.acceptEncoding = std::string(it->value());
        }
        if (const auto it = req.find("X-Forwarded-Proto"); it != req.end()) {
            request.forwardedProto = std::string(it->value());
        }
        ++served_;
        const bool keep = req.keep_alive() && served_ < limits().requestsPerConnection;
        const unsigned version = req.version();
        parser_.reset();  // its fields are copied; a search may keep the connection long
        // The answer comes back to this connection's own thread, whichever thread made it.
        HttpServer::Respond respond = [self = shared_from_this(), head, keep,
                                       version](HttpResponse response) {
            net::post(self->stream_.get_executor(), [self, head, keep, version,
                                                     r = std::move(response)]() mutable {
                self->write(std::move(r), head, keep && !self->server_->stopping.load(), version);
            });
        };
        try {
            server_->handler(request, std::move(respond));
        } catch (const std::exception& e) {
            messages::error(request.target + ": " + e.what());
            write({500, "text/plain; charset=utf-8", "Internal error\n", {}}, head, false, version);
        }
    }

    void refuse(int status, std::vector<std::pair<std::string, std::string>> headers, bool head) {
        write(refusal(status, std::move(headers)), head, false, 11);
    }

    void write(HttpResponse r, bool head, bool keepAlive, unsigned version) {
        response_.emplace();
        auto& res = *response_;
        res.version(version);
        res.result(static_cast<unsigned>(r.status));
        res.set(http::field::server, "zarvel");
        if (!r.contentType.empty()) res.set(http::field::content_type, r.contentType);
        for (const auto& [name, value] : r.headers) res.set(name, value);
        res.keep_alive(keepAlive);
        log_.status = r.status;
        log_.bytes = head ? 0 : r.body.size();
        if (head) {
            res.content_length(r.body.size());
        } else {
            res.body() = std::move(r.body);
            res.prepare_payload();
        }
        stream_.expires_after(limits().writeTimeout);
        http::async_write(
            stream_, res,
            [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
                self->logAnswer();
                // An idle connection keeps nothing of its last answer.
                self->response_.reset();
                if (ec) return self->close();
                if (keepAlive) return self->read();
                self->lingerThenClose();
            });
    }

    void logAnswer() {
        if (server_->log) server_->log->write(address_, log_);
    }

    // Once it has said all, a connection reads what the client still sends for a moment
    // before it closes, so that the answer is not lost to a reset.
    void lingerThenClose() {
        // Done with: the first to go when room is needed.
        waiting_ = true;
        idleSince_.store(1, std::memory_order_relaxed);
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(std::chrono::seconds(2));
        stream_.async_read_some(net::buffer(discard_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (!ec) return self->lingerThenClose();
                                    self->close();
                                });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    std::string address_;
    beast::flat_buffer buffer_;
    HttpServer::Impl* server_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::optional<http::response<http::string_body>> response_;
    std::size_t served_ = 0;
    bool waiting_ = true;  // for the head of a request
    std::atomic<std::int64_t> idleSince_{0};
    AccessLog::Entry log_;
    std::array<char, 512> discard_{};
};

}  // namespace

// The count changes under the registry's lock with the lists, so that a connection on its
// way out is counted where it is listed and nowhere else.
void HttpServer::Impl::forget(Session* session, const std::string& address) {
    const std::lock_guard lock(registryMutex);
    --sessions;
    const auto it = byAddress.find(address);
    if (it == byAddress.end()) return;
    auto& list = it->second;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].first != session) continue;
        list[i] = std::move(list.back());
        list.pop_back();
        break;
    }
    if (list.empty()) byAddress.erase(it);
}

void HttpServer::Impl::admit(tcp::socket socket) {
    beast::error_code ec;
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec) return;  // gone already
    const std::string address = remote.address().to_string();
    auto session = std::make_shared<Session>(std::move(socket), address, *this);

    // Room among these: one on its way out already (listed until its end takes the lock), or
    // else the one that has waited longest for its next request, taken. Nothing when all work.
    struct Room {
        bool found = false;
        std::shared_ptr<Session> idle;  // to close; empty when one is leaving by itself
    };
    const auto findRoom = [](const auto& lists) -> Room {
        for (;;) {
            std::shared_ptr<Session> oldest;
            std::int64_t since = 0;
            for (const auto* list : lists) {
                for (const auto& [raw, weak] : *list) {
                    if (weak.expired()) return {true, nullptr};
                    const std::int64_t s = raw->idleSince();
                    if (s != 0 && (since == 0 || s < since)) {
                        if (std::shared_ptr<Session> live = weak.lock()) {
                            oldest = std::move(live);
                            since = s;
                        }
                    }
                }
            }
            if (!oldest) return {};
            if (oldest->claimIdle(since)) return {true, std::move(oldest)};
        }
    };

    int refusedWith = 0;
    Room room;
    {
        const std::lock_guard lock(registryMutex);
        ++sessions;
        auto& mine = byAddress[address];
        if (mine.size() >= limits.connectionsPerAddress) {
            room = findRoom(std::vector{&mine});
            if (!room.found) refusedWith = 429;
        } else if (sessions.load() > limits.connections) {
            std::vector<const std::vector<std::pair<Session*, std::weak_ptr<Session>>>*> all;
            for (const auto& [a, list] : byAddress) all.push_back(&list);
            room = findRoom(all);
            if (!room.found) refusedWith = 503;
        }
        mine.emplace_back(session.get(), session);
    }
    if (room.idle) room.idle->closeWhenIdle();
    if (refusedWith != 0) {
        session->turnAway(refusedWith);
    } else {
        session->start();
    }
}

void HttpServer::Impl::accept() {
    net::io_context& next = contexts[nextContext];
    nextContext = (nextContext + 1) % contexts.size();
    acceptor.async_accept(next, [this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
        if (ec) {
            // Out of file descriptors, say: try again in a moment rather than spin.
            retry.expires_after(std::chrono::milliseconds(100));
            retry.async_wait([this](beast::error_code e) {
                if (!e && acceptor.is_open()) accept();
            });
            return;
        }
        admit(std::move(socket));
        accept();
    });
}

void HttpServer::Impl::beginStop() {
    if (stopping.exchange(true)) return;
    beast::error_code ignored;
    acceptor.close(ignored);
    retry.cancel();
    if (signals) signals->cancel();
    if (hangup) hangup->cancel();
    std::vector<std::shared_ptr<Session>> now;
    {
        const std::lock_guard lock(registryMutex);
        for (const auto& [address, list] : byAddress) {
            for (const auto& [raw, weak] : list) {
                if (std::shared_ptr<Session> s = weak.lock()) now.push_back(std::move(s));
            }
        }
    }
    for (const std::shared_ptr<Session>& s : now) s->closeWhenIdle();
    drain(std::chrono::steady_clock::now() + limits.drainTime);
}

// Looks every few milliseconds whether the requests under way have finished.
void HttpServer::Impl::drain(std::chrono::steady_clock::time_point deadline) {
    if (sessions.load() == 0 || std::chrono::steady_clock::now() >= deadline) {
        guards.clear();
        for (net::io_context& c : contexts) c.stop();
        return;
    }
    drainTimer.expires_after(std::chrono::milliseconds(10));
    drainTimer.async_wait([this, deadline](beast::error_code) { drain(deadline); });
}

HttpServer::HttpServer(Handler handler, const std::string& address, unsigned short port,
                       const Limits& limits)
    : impl_(std::make_unique<Impl>(std::move(handler), limits)) {
    beast::error_code ec;
    const net::ip::address ip = net::ip::make_address(address, ec);
    if (ec) throw Failure("Not an IP address to listen on: " + address);
    const tcp::endpoint where(ip, port);
    auto& a = impl_->acceptor;
    a.open(where.protocol(), ec);
    if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(where, ec);
    if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
    if (!ec) impl_->bound = a.local_endpoint(ec);
    if (ec) {
        throw Failure("Cannot listen on " + address + ":" + std::to_string(port) + ": " +
                      ec.message());
    }
}

HttpServer::HttpServer(SyncHandler handler, const std::string& address, unsigned short port,
                       const Limits& limits)
    : HttpServer([h = std::move(handler)](const HttpRequest& request,
                                          const Respond& respond) { respond(h(request)); },
                 address, port, limits) {}

HttpServer::~HttpServer() = default;

unsigned short HttpServer::port() const {
    return impl_->bound.port();
}

std::string HttpServer::endpoint() const {
    const tcp::endpoint& e = impl_->bound;
    const std::string ip = e.address().to_string();
    return (e.address().is_v6() ? "[" + ip + "]" : ip) + ":" + std::to_string(e.port());
}

void HttpServer::logTo(std::shared_ptr<AccessLog> log) {
    impl_->log = std::move(log);
}

void HttpServer::stopOnSignals() {
    impl_->signals.emplace(impl_->contexts[0], SIGINT, SIGTERM);
    impl_->signals->async_wait([this](beast::error_code ec, int) {
        if (!ec) stop();
    });
    impl_->hangup.emplace(impl_->contexts[0], SIGHUP);
    // Waits for the next SIGHUP again after each.
    struct Reopen {
        Impl* impl;
        void operator()(beast::error_code ec, int) const {
            if (ec) return;
            if (impl->log) impl->log->reopen();
            impl->hangup->async_wait(*this);
        }
    };
    impl_->hangup->async_wait(Reopen{impl_.get()});
}

void HttpServer::run(std::size_t threads) {
    Impl& impl = *impl_;
    while (impl.contexts.size() < std::max<std::size_t>(threads, 1)) impl.contexts.emplace_back(1);
    for (net::io_context& c : impl.contexts) impl.guards.push_back(net::make_work_guard(c));
    impl.accept();
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < impl.contexts.size(); ++i) {
        pool.emplace_back([&c = impl.contexts[i]] { c.run(); });
    }
    impl.contexts[0].run();
    for (std::thread& t : pool) t.join();
}

void HttpServer::stop() {
    net::post(impl_->contexts[0], [impl = impl_.get()] { impl->beginStop(); });
}

bool splitListenAddress(const std::string& text, std::string& address, unsigned short& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    address = text.substr(0, colon);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
    } else if (address.find(':') != std::string::npos) {
        return false;
    }
    std::int32_t n = 0;
    if (!text::tryToInt32(text.substr(colon + 1), n) || n < 0 || n > 65535) return false;
    port = static_cast<unsigned short>(n);
    return !address.empty();
}

}  // namespace zarvel::server
