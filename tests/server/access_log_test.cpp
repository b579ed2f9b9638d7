// The access log: one line an answer, in the combined format, with nothing a client sent able to
// forge a line or a field.

#include <algorithm>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "server/access_log.h"
#include "server/http_server.h"
#include "tests/server/test_server.h"

namespace zarvel::testing {
namespace {

TEST(AccessLog, WritesACombinedLineForEveryAnswerWithWhatClientsSentEscaped) {
    TempFolder tmp;
    const std::filesystem::path file = tmp.path() / "access.log";
    server::HttpServer http(
        [](const server::HttpRequest& r) {
            return server::HttpResponse{r.target == "/" ? 200 : 404, "text/plain", "hello", {}};
        },
        "127.0.0.1", 0, {});
    http.logTo(std::make_shared<server::AccessLog>(file.string()));
    std::thread runner([&] { http.run(2); });
    get(http.port(), "/", "Referer: http://example.org/a\r\nUser-Agent: Test \"1\" \\ x\r\n");
    get(http.port(), "/missing");
    exchange(http.port(), "NOT HTTP\r\n\r\n");
    http.stop();
    runner.join();

    const std::string log = readFile(file);
    const std::regex line(
        "127\\.0\\.0\\.1 - - \\[[0-9]{2}/[A-Z][a-z]{2}/[0-9]{4}:[0-9]{2}:[0-9]{2}:[0-9]{2} "
        "[-+][0-9]{4}\\] \"GET / HTTP/1\\.1\" 200 5 \"http://example\\.org/a\" "
        "\"Test \\\\x221\\\\x22 \\\\x5C x\"\n");
    EXPECT_TRUE(std::regex_search(log, line)) << log;
    EXPECT_NE(log.find("\"GET /missing HTTP/1.1\" 404 5 \"-\" \"-\"\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\"-\" 400 "), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
}

TEST(AccessLog, AFieldCannotStartALine) {
    server::AccessLog::Entry e;
    e.requestLine = "GET /\r\n127.0.0.1 - - [forged] HTTP/1.1";
    e.userAgent = "\x01\x7f\xd8\xa7";
    e.status = 200;
    const std::string line = server::combinedLine("127.0.0.1", e, 0);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    EXPECT_NE(line.find("GET /\\x0D\\x0A127.0.0.1"), std::string::npos) << line;
    EXPECT_NE(line.find("\"\\x01\\x7F\\xD8\\xA7\""), std::string::npos) << line;
    EXPECT_THROW(server::AccessLog("/nonexistent/folder/access.log"), Failure);
}

}  // namespace
}  // namespace zarvel::testing
