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
#include <optional>
#include <thread>
#include <vector>

#include "app/core/failure.h"
#include "app/core/messages.h"
#include "app/core/text_rules.h"

namespace zarvel::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

struct HttpServer::Impl {
    Impl(Handler h, const Limits& l) : handler(std::move(h)), limits(l), acceptor(ioc) {}

    void accept();

    // In this order: the context goes before the rest, taking its pending sessions with it.
    Handler handler;
    Limits limits;
    std::atomic<std::size_t> sessions{0};
    net::io_context ioc;
    tcp::acceptor acceptor;
    net::steady_timer retry{ioc};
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
    ~Session() { --server_->sessions; }

    void start() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
    }

private:
    const HttpServer::Limits& limits() const { return server_->limits; }

    void read() {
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
        const bool keep = req.keep_alive() && served_ < limits().requestsPerConnection;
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
};

}  // namespace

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
    if (ec) {
        throw Failure("Cannot listen on " + address + ":" + std::to_string(port) + ": " +
                      ec.message());
    }
}

HttpServer::~HttpServer() = default;

unsigned short HttpServer::port() const {
    return impl_->acceptor.local_endpoint().port();
}

std::string HttpServer::endpoint() const {
    const tcp::endpoint e = impl_->acceptor.local_endpoint();
    const std::string ip = e.address().to_string();
    return (e.address().is_v6() ? "[" + ip + "]" : ip) + ":" + std::to_string(e.port());
}

void HttpServer::run(std::size_t threads, bool stopOnSignals) {
    std::optional<net::signal_set> signals;
    if (stopOnSignals) {
        signals.emplace(impl_->ioc, SIGINT, SIGTERM);
        signals->async_wait([this](beast::error_code ec, int) {
            if (!ec) stop();
        });
    }
    impl_->accept();
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < threads; ++i) pool.emplace_back([this] { impl_->ioc.run(); });
    impl_->ioc.run();
    for (std::thread& t : pool) t.join();
}

void HttpServer::stop() {
    net::post(impl_->ioc, [impl = impl_.get()] {
        beast::error_code ignored;
        impl->acceptor.close(ignored);
        impl->ioc.stop();
    });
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
