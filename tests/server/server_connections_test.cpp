// How many connections the server takes, in all and from one client address: the one that has
// waited longest for its next request makes room, and a connection that cannot be taken gets a
// status. Clients come from several loopback addresses (127.0.0.x).

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/http_server.h"
#include "tests/server/test_server.h"

namespace zarvel::testing {
namespace {

using namespace std::chrono_literals;

std::string request(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// A server that answers "/" at once and holds "/hold" until the test lets it go.
class Holding {
public:
    explicit Holding(server::HttpServer::Limits limits)
        : http_(
              [this](const server::HttpRequest& r, server::HttpServer::Respond respond) {
                  if (r.target != "/hold") return respond({200, "text/plain", "now", {}});
                  const std::lock_guard lock(mutex_);
                  held_.push_back(std::move(respond));
                  changed_.notify_all();
              },
              "127.0.0.1", 0, limits) {
        runner_ = std::thread([this] { http_.run(2); });
    }
    ~Holding() {
        release();
        http_.stop();
        runner_.join();
    }
    unsigned short port() const { return http_.port(); }
    // False when fewer than n are held after a generous wait: a request that was not let in.
    bool waitHeld(std::size_t n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] { return held_.size() >= n; });
    }
    void release() {
        std::vector<server::HttpServer::Respond> held;
        {
            const std::lock_guard lock(mutex_);
            held.swap(held_);
        }
        for (auto& respond : held) respond({200, "text/plain", "held", {}});
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<server::HttpServer::Respond> held_;
    server::HttpServer http_;
    std::thread runner_;
};

TEST(ServerConnections, TheLongestIdleConnectionOfAnAddressMakesRoomForItsNextOne) {
    server::HttpServer::Limits limits;
    limits.connectionsPerAddress = 2;
    Holding server(limits);
    OpenConnection older(server.port());
    std::this_thread::sleep_for(5ms);  // so that the two wait for different times
    OpenConnection newer(server.port());
    const HttpReply reply = exchange(server.port(), request("/"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(older.closedWithin(60s));
    EXPECT_FALSE(newer.closedWithin(100ms));
}

// Connections that send a byte of their head now and then (as a slow client or an attack
// would) hold no one out: each new reader takes the place of the one that waited longest.
TEST(ServerConnections, SlowHeadsLockNoReaderOut) {
    server::HttpServer::Limits limits;
    limits.connections = 20;
    Holding server(limits);
    std::vector<std::unique_ptr<OpenConnection>> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<OpenConnection>(server.port()));
        slow.back()->send("GET / HTTP/1.1\r\nHo");
    }
    int answered = 0;
    for (int i = 0; i < 25; ++i) {
        answered += exchange(server.port(), request("/"), false, "127.0.0.2").status == 200;
    }
    EXPECT_EQ(answered, 25);
}

TEST(ServerConnections, ConnectionsBeyondTheCapsThatCannotMakeRoomGetAStatus) {
    server::HttpServer::Limits limits;
    limits.connectionsPerAddress = 1;
    limits.connections = 2;
    Holding server(limits);
    HttpReply first, second;
    std::thread a([&] { first = exchange(server.port(), request("/hold")); });
    std::thread b;
    const auto finish = [&] {
        server.release();
        a.join();
        if (b.joinable()) b.join();
    };
    if (!server.waitHeld(1)) {
        finish();
        FAIL() << "the first request was not let in: " << first.status;
    }
    // Its address has its one connection busy: 429.
    const HttpReply sameAddress = exchange(server.port(), request("/"));
    EXPECT_EQ(sameAddress.status, 429);
    EXPECT_EQ(sameAddress.header("retry-after"), "5");
    // Another address is served beside it, up to the cap in all, however far the refused
    // connection has gone on its way out; then 503.
    b = std::thread(
        [&] { second = exchange(server.port(), request("/hold"), false, "127.0.0.2"); });
    if (!server.waitHeld(2)) {
        finish();
        FAIL() << "the second address was not let in: " << second.status;
    }
    EXPECT_EQ(exchange(server.port(), request("/"), false, "127.0.0.3").status, 503);
    finish();
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(exchange(server.port(), request("/"), false, "127.0.0.3").status, 200);
}

}  // namespace
}  // namespace zarvel::testing
