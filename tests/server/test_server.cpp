#include "tests/server/test_server.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <poll.h>

#include <gtest/gtest.h>

#include "app/core/text_rules.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/json_object.h"
#include "tests/support/engine_fixture.h"

namespace zarvel::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;

HttpReply exchange(unsigned short port, const std::string& bytes, bool head,
                   const std::string& from) {
    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    socket.open(net::ip::tcp::v4());
    socket.bind({net::ip::make_address(from), 0});
    socket.connect({net::ip::make_address("127.0.0.1"), port});
    beast::error_code ec;
    net::write(socket, net::buffer(bytes), ec);
    HttpReply reply;
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    parser.skip(head);
    http::read(socket, buffer, parser, ec);
    if (ec) {
        reply.closed = true;
        return reply;
    }
    const auto& res = parser.get();
    reply.status = static_cast<int>(res.result_int());
    for (const auto& field : res) {
        reply.headers[text::lowerAscii(std::string(field.name_string()))] =
            std::string(field.value());
    }
    reply.body = res.body();
    return reply;
}

HttpReply get(unsigned short port, const std::string& target, const std::string& headers,
              const std::string& method) {
    return exchange(port,
                    method + " " + target +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n",
                    method == "HEAD");
}

struct OpenConnection::Impl {
    net::io_context ioc;
    net::ip::tcp::socket socket{ioc};
};

OpenConnection::OpenConnection(unsigned short port) : impl_(std::make_unique<Impl>()) {
    impl_->socket.connect({net::ip::make_address("127.0.0.1"), port});
}

OpenConnection::~OpenConnection() = default;

void OpenConnection::send(const std::string& bytes) {
    net::write(impl_->socket, net::buffer(bytes));
}

bool OpenConnection::closedWithin(std::chrono::milliseconds wait) {
    pollfd p{impl_->socket.native_handle(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
    char c = 0;
    beast::error_code ec;
    return impl_->socket.read_some(net::buffer(&c, 1), ec) == 0 && ec;
}

bool accepts(unsigned short port) {
    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    beast::error_code ec;
    socket.connect({net::ip::make_address("127.0.0.1"), port}, ec);
    return !ec;
}

TestServer::TestServer(server::Site::Options options, server::HttpServer::Limits limits,
                       const DataMaker& makeData)
    : data_(makeData(tmp_.path())) {
    // The bundled data folder's scripts, style sheet and pictures, which the pages load.
    const fs::path bundled = testData().parent_path().parent_path() / "data";
    for (const char* file : {"milonic_src.js", "mmenudom.js", "fonts.css"}) {
        fs::copy_file(bundled / file, data_ / file, fs::copy_options::overwrite_existing);
    }
    fs::copy(bundled / "images", data_ / "images",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    engine::Reader::Options o;
    o.dataFolder = data_;
    // Where zarvel-cli finds them with HOME and XDG_CACHE_HOME under tmp_ (see runCli).
    o.cacheFolder = tmp_.path() / "cache" / "zarvel";
    o.startPageFolder = tmp_.path() / "pages";
    o.buildSearchIndex = false;
    site_ = std::make_unique<server::Site>(o, options);
    // The desktop reader on the same files, to compare with.
    reader_ = std::make_unique<engine::Reader>(o);
    reader_->activate();
    http_ = std::make_unique<server::HttpServer>(
        [this](const server::HttpRequest& r, const server::HttpServer::Respond& respond) {
            site_->handle(r, respond);
        },
        "127.0.0.1", 0, limits);
    thread_ = std::thread([this] { http_->run(4); });
}

TestServer::~TestServer() {
    http_->stop();
    thread_.join();
    site_->finishSearches();
}

std::map<std::string, std::string> renderedCells(const TestServer& server,
                                                 std::vector<std::string> args) {
    args.insert(args.begin(), {"render", "--data", server.data().string()});
    const CliRun run = runCli(args, server.home());
    EXPECT_EQ(run.status, 0) << run.err;
    auto json = parseJsonObject(run.out).value_or(std::map<std::string, std::string>{});
    for (const char* cell : {"page_content", "google"}) {
        std::string& html = json[cell];
        html = text::replaceAll(html, json["indexPath"], "/");
        html = text::replaceAll(html, json["dataDir"], "/");
    }
    return json;
}

std::string servedCell(const std::string& page, const std::string& id) {
    const std::string open = "id=\"" + id + "\">";
    const std::size_t at = page.find(open);
    if (at == std::string::npos) return "(no cell " + id + ")";
    const std::size_t begin = at + open.size();
    // What follows each cell in the web page, whatever the cell holds.
    const std::string close =
        id == "google" ? "</div>\n</div>\n</div>\n</body>" : "</main>\n<div id=\"google\">";
    const std::size_t end = page.rfind(close);
    if (end == std::string::npos || end < begin) return "(no end of cell " + id + ")";
    return page.substr(begin, end - begin);
}

}  // namespace zarvel::testing
