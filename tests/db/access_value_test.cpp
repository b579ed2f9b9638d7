// The values of Access columns read from their stored bytes, the one reading that both a
// column's own values and a calculated column's results go through.

#include <charconv>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/db/access_value.h"
#include "app/db/jet_text.h"
#include "app/db/libmdb.h"

namespace zarvel::db {
namespace {

using namespace std::string_literals;

// A decoded value as its kind and its value written out; "none" when there is none.
std::string shown(const std::optional<AccessValue>& value) {
    if (!value) return "none";
    switch (value->kind) {
        case AccessValue::Kind::Integer:
            return "integer " + std::to_string(value->integer);
        case AccessValue::Kind::Real: {
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, value->real);
            return "real " + std::string(buf, r.ptr);
        }
        case AccessValue::Kind::Text:
            return "text " + std::string(value->bytes);
        case AccessValue::Kind::Blob:
            return "blob " + std::to_string(value->bytes.size()) + " bytes";
    }
    return "?";
}

struct DecodeCase {
    const char* name;
    int type;
    std::string bytes;
    std::string expected;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class Decode : public ::testing::TestWithParam<DecodeCase> {};

INSTANTIATE_TEST_SUITE_P(
    Types, Decode,
    ::testing::Values(
        // Each fixed-size type, and the same one byte short: then there is no value.
        DecodeCase{"YesNo", MDB_BOOL, "\x02", "integer 1"},
        DecodeCase{"YesNoShort", MDB_BOOL, "", "none"},
        DecodeCase{"Byte", MDB_BYTE, "\xff", "integer 255"},
        DecodeCase{"ByteShort", MDB_BYTE, "", "none"},
        DecodeCase{"Integer", MDB_INT, "\xfe\xff", "integer -2"},
        DecodeCase{"IntegerShort", MDB_INT, "\xfe", "none"},
        DecodeCase{"Long", MDB_LONGINT, "\x00\x00\x00\x80"s, "integer -2147483648"},
        DecodeCase{"LongShort", MDB_LONGINT, "\x00\x00\x00"s, "none"},
        DecodeCase{"Attachment", MDB_COMPLEX, "\x07\x00\x00\x00"s, "integer 7"},
        // A single as Access shows it, not as its nearest double.
        DecodeCase{"Single", MDB_FLOAT, "\x59\x73\x21\x45", "real 2583.2092"},
        DecodeCase{"SingleShort", MDB_FLOAT, "\x59\x73\x21", "none"},
        DecodeCase{"Double", MDB_DOUBLE, "\x00\x00\x00\x00\x00\x00\xf8\x3f"s, "real 1.5"},
        DecodeCase{"DoubleShort", MDB_DOUBLE, "\x00\x00\x00\x00\x00\x00\xf8"s, "none"},
        DecodeCase{"Currency", MDB_MONEY, "\xc7\xcf\xff\xff\xff\xff\xff\xff", "real -1.2345"},
        DecodeCase{"CurrencyShort", MDB_MONEY, "\xc7\xcf\xff\xff\xff\xff\xff", "none"},
        DecodeCase{"Date", MDB_DATETIME, "\x00\x00\x00\x00\x00\x00\xf4\x3f"s,
                   "text 1899-12-31 06:00:00"},
        DecodeCase{"DateBefore1899", MDB_DATETIME, "\x00\x00\x00\x00\x00\x00\xf4\xbf"s,
                   "text 1899-12-29 06:00:00"},
        DecodeCase{"DateShort", MDB_DATETIME, "\x00\x00\x00\x00\x00\x00\xf4"s, "none"},
        DecodeCase{"ReplicationId", MDB_REPID,
                   "\x6a\x27\x39\x8e\xa8\xbc\xc4\x4a\x89\x1e\x49\x91\x1d\x84\x38\xdd",
                   "text {8E39276A-BCA8-4AC4-891E49911D8438DD}"},
        DecodeCase{"ReplicationIdShort", MDB_REPID,
                   "\x6a\x27\x39\x8e\xa8\xbc\xc4\x4a\x89\x1e\x49\x91\x1d\x84\x38", "none"},
        // A decimal with its length (6: the scale, the sign, 4 bytes), scale 2, sign, 12345.
        DecodeCase{"Decimal", MDB_NUMERIC, "\x06\x00\x02\x01\x39\x30\x00\x00"s, "real -123.45"},
        DecodeCase{"DecimalZeroIsNotNegative", MDB_NUMERIC, "\x06\x00\x02\x01\x00\x00\x00\x00"s,
                   "real 0"},
        DecodeCase{"DecimalShort", MDB_NUMERIC, "\x06\x00\x02"s, "none"},
        DecodeCase{"DecimalCutShort", MDB_NUMERIC, "\x06\x00\x02\x01\x39\x30\x00"s, "none"},
        DecodeCase{"DecimalScaleBeyond38", MDB_NUMERIC, "\x06\x00\x27\x00\x39\x30\x00\x00"s,
                   "none"},
        // Text: UTF-16LE, or compressed after FF FE; empty text is text.
        DecodeCase{"Text", MDB_TEXT, "A\0\xcc\x06"s, "text A\u06CC"},
        DecodeCase{"TextCompressed", MDB_TEXT,
                   "\xff\xfe"
                   "A\0\xcc\x06\0B"s,
                   "text A\u06CCB"},
        DecodeCase{"TextEmpty", MDB_TEXT, "", "text "},
        DecodeCase{"TextLoneSurrogate", MDB_TEXT,
                   "\x00\xd8"
                   "A\0"s,
                   "text \uFFFDA"},
        DecodeCase{"TextSurrogatePair", MDB_MEMO, "\x3d\xd8\x00\xde"s, "text \U0001F600"},
        // Everything else: the bytes as they are.
        DecodeCase{"OleObject", MDB_OLE, "\x00\x01\x02"s, "blob 3 bytes"},
        DecodeCase{"Binary", MDB_BINARY, "", "blob 0 bytes"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_P(Decode, ReadsTheTypeFromItsBytes) {
    const DecodeCase& c = GetParam();
    ValueDecoder decoder(nullptr);
    std::string buffer;
    EXPECT_EQ(shown(decoder.decode(c.type, c.bytes, buffer)), c.expected);
}

TEST(Decode, Jet3TextIsReadInItsCodePage) {
    Jet3Text windows1256(1256);
    ValueDecoder decoder(&windows1256);
    std::string buffer;
    EXPECT_EQ(shown(decoder.decode(MDB_MEMO, "\xd3\xe1\xc7\xe3", buffer)), "text سلام");
}

// 16 bytes, the result's length, the result, 3 more bytes.
TEST(CalculatedResult, IsTheStoredLengthOfItsBytesWhereTheyAreThere) {
    const std::string head(16, '\0');
    EXPECT_EQ(calculatedResult(head + "\x02\0\0\0abXYZ"s), "ab");
    EXPECT_EQ(calculatedResult(head + "\x09\0\0\0abXYZ"s), "abXYZ");
    EXPECT_EQ(calculatedResult(head + "\x00\0\0"s), std::nullopt);
}

}  // namespace
}  // namespace zarvel::db
