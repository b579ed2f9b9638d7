#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/engine/reader.h"
#include "server/http_server.h"
#include "server/site.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_support.h"

namespace zarvel::testing {

// Waits for `done`, looking again every few milliseconds, for a minute at most.
template <class Done>
bool eventually(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct HttpReply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    bool closed = false;  // the server closed the connection without an answer

    std::string header(const std::string& lowerName) const {
        const auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

// Sends these bytes to 127.0.0.1:port as they are and reads the one answer (or the close),
// from the client address `from`.
HttpReply exchange(unsigned short port, const std::string& bytes, bool head = false,
                   const std::string& from = "127.0.0.1");

// A GET (or HEAD) of this target, with extra header lines ("Name: value\r\n").
HttpReply get(unsigned short port, const std::string& target, const std::string& headers = {},
              const std::string& method = "GET");

// Whether a connection to 127.0.0.1:port is taken.
bool accepts(unsigned short port);

// A connection to 127.0.0.1:port that sends nothing while it lives.
class OpenConnection {
public:
    explicit OpenConnection(unsigned short port);
    ~OpenConnection();

    // Sends these bytes (the start of a request, say) and nothing more.
    void send(const std::string& bytes);

    // Whether the server closes it within this time.
    bool closedWithin(std::chrono::milliseconds wait);
    OpenConnection(const OpenConnection&) = delete;
    OpenConnection& operator=(const OpenConnection&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A copy of the sample with its snapshot and index built, where `zarvel-cli` run with `home`
// finds them too, served on a free port of 127.0.0.1 until the object goes. `makeData` can
// write another collection instead: it gets the temporary folder and gives the data folder.
class TestServer {
public:
    using DataMaker = std::function<std::filesystem::path(const std::filesystem::path&)>;

    explicit TestServer(server::Site::Options options = {}, server::HttpServer::Limits limits = {},
                        const DataMaker& makeData = copySample);
    ~TestServer();

    unsigned short port() const { return http_->port(); }
    const std::filesystem::path& data() const { return data_; }
    const std::filesystem::path& home() const { return tmp_.path(); }
    server::Site& site() { return *site_; }
    engine::Reader& reader() { return *reader_; }

private:
    TempFolder tmp_;
    std::filesystem::path data_;
    std::unique_ptr<engine::Reader> reader_;
    std::unique_ptr<server::Site> site_;
    std::unique_ptr<server::HttpServer> http_;
    std::thread thread_;
};

// zarvel-cli render's JSON for the server's collection, with render's arguments (an address,
// --search ...), its two cells with the start page's and the data folder's paths as the
// server writes them.
std::map<std::string, std::string> renderedCells(const TestServer& server,
                                                 std::vector<std::string> args);

// The inner HTML of the cell with this id in a served page (the text after its opening tag up
// to the cell's end), as the page was sent.
std::string servedCell(const std::string& page, const std::string& id);

}  // namespace zarvel::testing
