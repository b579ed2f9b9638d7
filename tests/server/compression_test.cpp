// Pages and files compressed as each client asks, and only then.

#include <brotli/decode.h>
#include <string>
#include <vector>
#include <zlib.h>

#include <gtest/gtest.h>

#include "server/compression.h"
#include "tests/server/test_server.h"

namespace zarvel::testing {
namespace {

using server::Coding;

std::string gunzip(const std::string& bytes) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 16 + 15), Z_OK);
    std::string out(64 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : "(not gzip)";
}

std::string unbrotli(const std::string& bytes) {
    std::string out(64 << 20, '\0');
    std::size_t size = out.size();
    if (BrotliDecoderDecompress(bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                &size, reinterpret_cast<std::uint8_t*>(out.data())) !=
        BROTLI_DECODER_RESULT_SUCCESS) {
        return "(not brotli)";
    }
    out.resize(size);
    return out;
}

std::string decoded(const HttpReply& reply) {
    const std::string coding = reply.header("content-encoding");
    if (coding == "gzip") return gunzip(reply.body);
    if (coding == "br") return unbrotli(reply.body);
    return coding.empty() ? reply.body : "(coded " + coding + ")";
}

TEST(Compression, TheCodingFollowsTheClientsWeights) {
    struct Case {
        std::string header;
        Coding coding;
    };
    for (const Case& c : std::vector<Case>{
             {"", Coding::Identity},
             {"identity", Coding::Identity},
             {"deflate", Coding::Identity},
             {"gzip", Coding::Gzip},
             {"x-gzip", Coding::Gzip},
             {"GZip", Coding::Gzip},
             {"br", Coding::Brotli},
             {"gzip, deflate, br", Coding::Brotli},
             {"br;q=0.5, gzip", Coding::Gzip},
             {"gzip;q=0.5, br;q=0.5", Coding::Brotli},
             {"gzip; q=0.8 , br ; q=0.2", Coding::Gzip},
             {"gzip;q=0, br;q=0", Coding::Identity},
             {"gzip;q=0.000", Coding::Identity},
             {"gzip;q=0.001", Coding::Gzip},
             {"br;q=0", Coding::Identity},
             {"*", Coding::Brotli},
             {"*;q=0", Coding::Identity},
             {"gzip, *;q=0", Coding::Gzip},
             {"br;q=0, *", Coding::Gzip},
             {"br;q=1.5, gzip", Coding::Gzip},  // a weight out of range counts for nothing
             {"br;q=x, gzip;q=0.1", Coding::Gzip},
             {"br;level=3;q=0.9, gzip", Coding::Gzip},
             {"identity;q=0", Coding::Identity},
         }) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(server::chooseCoding(c.header), c.coding);
    }
}

TEST(Compression, BothCodingsGiveTheBytesBack) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "پرسش شماره " + std::to_string(i) + " ";
    for (const bool best : {false, true}) {
        EXPECT_EQ(gunzip(server::compress(text, Coding::Gzip, best)), text);
        EXPECT_EQ(unbrotli(server::compress(text, Coding::Brotli, best)), text);
    }
    EXPECT_EQ(unbrotli(server::compress("", Coding::Brotli, false)), "");
    EXPECT_EQ(server::compress(text, Coding::Identity, true), text);
    EXPECT_LT(server::compress(text, Coding::Brotli, true).size(), text.size() / 10);
}

class CompressedServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new TestServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static HttpReply fetch(const std::string& target, const std::string& accept,
                           const std::string& method = "GET") {
        return get(server_->port(), target,
                   accept.empty() ? std::string() : "Accept-Encoding: " + accept + "\r\n", method);
    }
    static TestServer* server_;
};

TestServer* CompressedServer::server_ = nullptr;

TEST_F(CompressedServer, PagesAndFilesComeInTheCodingAskedForWithTheirOwnTags) {
    for (const std::string target :
         {"/?id=17", "/?phrase=%D8%B4%D9%85%D8%A7%D8%B1%D9%87", "/?id=abc", "/mmenudom.js",
          "/fonts.css", "/zarvel/web.css", "/favicon.ico", "/opensearch.xml"}) {
        SCOPED_TRACE(target);
        const HttpReply plain = fetch(target, "");
        EXPECT_EQ(plain.header("content-encoding"), "");
        EXPECT_NE(plain.header("vary").find("Accept-Encoding"), std::string::npos);
        std::vector<std::string> tags = {plain.header("etag")};
        for (const auto& [accept, coding] : std::vector<std::pair<std::string, std::string>>{
                 {"gzip", "gzip"}, {"gzip, deflate, br", "br"}}) {
            SCOPED_TRACE(accept);
            const HttpReply coded = fetch(target, accept);
            EXPECT_EQ(coded.status, plain.status);
            EXPECT_EQ(coded.header("content-encoding"), coding);
            EXPECT_NE(coded.header("vary").find("Accept-Encoding"), std::string::npos);
            EXPECT_LT(coded.body.size(), plain.body.size());
            EXPECT_EQ(decoded(coded), plain.body);
            EXPECT_EQ(coded.header("content-length"), std::to_string(coded.body.size()));
            // HEAD says the coded length.
            const HttpReply head = fetch(target, accept, "HEAD");
            EXPECT_EQ(head.header("content-length"), std::to_string(coded.body.size()));
            const std::string tag = coded.header("etag");
            if (!tag.empty()) {
                // A tag of its own, which revalidates that coding alone.
                EXPECT_EQ(fetch(target, accept, "GET").header("etag"), tag);
                const HttpReply again =
                    get(server_->port(), target,
                        "Accept-Encoding: " + accept + "\r\nIf-None-Match: " + tag + "\r\n");
                EXPECT_EQ(again.status, 304);
                EXPECT_NE(again.header("vary").find("Accept-Encoding"), std::string::npos);
                EXPECT_EQ(get(server_->port(), target, "If-None-Match: " + tag + "\r\n").status,
                          200);
            }
            tags.push_back(tag);
        }
        if (!tags[0].empty()) {
            EXPECT_NE(tags[0], tags[1]);
            EXPECT_NE(tags[1], tags[2]);
        }
    }
}

TEST_F(CompressedServer, PicturesAndHealthAreSentAsTheyAre) {
    for (const std::string target : {"/images/menu_bg.jpg", "/zarvel/frame.jpg", "/healthz"}) {
        SCOPED_TRACE(target);
        const HttpReply reply = fetch(target, "gzip, br");
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.header("content-encoding"), "");
        EXPECT_EQ(reply.body, fetch(target, "").body);
    }
}

}  // namespace
}  // namespace zarvel::testing
