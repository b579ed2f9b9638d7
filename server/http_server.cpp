#include "server/http_server.h"

#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/core/failure.h"
#include "app/core/messages.h"
#include "app/core/text_rules.h"

namespace zarvel::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {
class Session;
}

struct HttpServer::Impl {
    Impl(Handler h, const Limits& l) : handler(std::move(h)), limits(l), acceptor(ioc) {}

    void accept();
    void beginStop();
    void drain(std::chrono::steady_clock::time_point deadline);

    // In this order: the context goes before the rest, taking its pending sessions with it.
    Handler handler;
    Limits limits;
    std::atomic<std::size_t> sessions{0};
    std::atomic<bool> stopping{false};
    std::mutex liveMutex;
    std::unordered_map<Session*, std::weak_ptr<Session>> live;  // for a stop to reach them
    net::io_context ioc;
    tcp::acceptor acceptor;
    net::steady_timer retry{ioc};
    net::steady_timer drainTimer{ioc};
    tcp::endpoint bound;  // kept for after the acceptor closes
    std::optional<net::signal_set> signals;
};

namespace {

std::string reasonText(int status) {
    const auto reason = http::obsolete_reason(static_cast<http::status>(status));
    return std::string(reason.data(), reason.size());
}

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, HttpServer::Impl& server)
        : stream_(std::move(socket)), server_(&server) {}
    ~Session() {
        {
            const std::lock_guard lock(server_->liveMutex);
            server_->live.erase(this);
        }
        --server_->sessions;
    }

    void start() {
        {
            const std::lock_guard lock(server_->liveMutex);
            server_->live.emplace(this, weak_from_this());
        }
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
    }

    // At a stop: a connection that waits for its next request is closed; one under way
    // finishes its answer first.
    void stopWhenIdle() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            if (self->waiting_) self->close();
        });
    }

private:
    const HttpServer::Limits& limits() const { return server_->limits; }

    void read() {
        if (server_->stopping.load()) return close();
        waiting_ = true;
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
        HttpResponse response;
        try {
            response = server_->handler(request);
        } catch (const std::exception& e) {
            messages::error(std::string(request.target) + ": " + e.what());
            response = {500, "text/plain; charset=utf-8", "Internal error\n", {}};
        }
        ++served_;
        const bool keep = req.keep_alive() && served_ < limits().requestsPerConnection &&
                          !server_->stopping.load();
        write(std::move(response), head, keep, req.version());
    }

    void refuse(int status, std::vector<std::pair<std::string, std::string>> headers, bool head) {
        HttpResponse r;
        r.status = status;
        r.contentType = "text/plain; charset=utf-8";
        r.body = std::to_string(status) + " " + reasonText(status) + "\n";
        r.headers = std::move(headers);
        r.headers.emplace_back("X-Content-Type-Options", "nosniff");
        write(std::move(r), head, false, 11);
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
                if (ec) return self->close();
                if (keepAlive) return self->read();
                self->close();
            });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    HttpServer::Impl* server_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::optional<http::response<http::string_body>> response_;
    std::size_t served_ = 0;
    bool waiting_ = false;  // for the head of a request
};

}  // namespace

void HttpServer::Impl::beginStop() {
    if (stopping.exchange(true)) return;
    beast::error_code ignored;
    acceptor.close(ignored);
    retry.cancel();
    if (signals) signals->cancel();
    std::vector<std::shared_ptr<Session>> sessionsNow;
    {
        const std::lock_guard lock(liveMutex);
        for (const auto& [raw, weak] : live) {
            if (std::shared_ptr<Session> s = weak.lock()) sessionsNow.push_back(std::move(s));
        }
    }
    for (const std::shared_ptr<Session>& s : sessionsNow) s->stopWhenIdle();
    drain(std::chrono::steady_clock::now() + limits.drainTime);
}

// Looks every few milliseconds whether the requests under way have finished.
void HttpServer::Impl::drain(std::chrono::steady_clock::time_point deadline) {
    if (sessions.load() == 0 || std::chrono::steady_clock::now() >= deadline) {
        ioc.stop();
        return;
    }
    drainTimer.expires_after(std::chrono::milliseconds(10));
    drainTimer.async_wait([this, deadline](beast::error_code) { drain(deadline); });
}

void HttpServer::Impl::accept() {
    acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
        if (ec) {
            // Out of file descriptors, say: try again in a moment rather than spin.
            retry.expires_after(std::chrono::milliseconds(100));
            retry.async_wait([this](beast::error_code e) {
                if (!e && acceptor.is_open()) accept();
            });
            return;
        }
        if (sessions.fetch_add(1) >= limits.connections) {
            --sessions;
            beast::error_code ignored;
            socket.close(ignored);
        } else {
            std::make_shared<Session>(std::move(socket), *this)->start();
        }
        accept();
    });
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

HttpServer::~HttpServer() = default;

unsigned short HttpServer::port() const {
    return impl_->bound.port();
}

std::string HttpServer::endpoint() const {
    const tcp::endpoint& e = impl_->bound;
    const std::string ip = e.address().to_string();
    return (e.address().is_v6() ? "[" + ip + "]" : ip) + ":" + std::to_string(e.port());
}

void HttpServer::stopOnSignals() {
    impl_->signals.emplace(impl_->ioc, SIGINT, SIGTERM);
    impl_->signals->async_wait([this](beast::error_code ec, int) {
        if (!ec) stop();
    });
}

void HttpServer::run(std::size_t threads) {
    impl_->accept();
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < threads; ++i) pool.emplace_back([this] { impl_->ioc.run(); });
    impl_->ioc.run();
    for (std::thread& t : pool) t.join();
}

void HttpServer::stop() {
    net::post(impl_->ioc, [impl = impl_.get()] { impl->beginStop(); });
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
