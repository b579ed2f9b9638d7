#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvel::db {

class Jet3Text;

// One value of an Access file as the copy keeps it.
struct AccessValue {
    enum class Kind { Integer, Real, Text, Blob };
    Kind kind = Kind::Blob;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;  // the text, in UTF-8, or the blob

    static AccessValue ofInteger(std::int64_t n) { return {Kind::Integer, n, 0, {}}; }
    static AccessValue ofReal(double d) { return {Kind::Real, 0, d, {}}; }
    static AccessValue ofText(std::string_view s) { return {Kind::Text, 0, 0, s}; }
    static AccessValue ofBlob(std::string_view b) { return {Kind::Blob, 0, 0, b}; }
};

// The values of one Access file, from their stored bytes.
class ValueDecoder {
public:
    // `jet3` reads the text of a Jet 3 file, kept in a Windows code page; null for later
    // versions, whose text is Unicode.
    explicit ValueDecoder(Jet3Text* jet3) : jet3_(jet3) {}

    // The value of Access type `type` (MDB_*) stored as `bytes`, its text or bytes kept in
    // `buffer`; none when `bytes` are too short for it. The `bytes` of a memo or an OLE object
    // are its data (LongValues), not the header on its row. A yes/no value is a byte, as a
    // calculated result keeps it (a yes/no column keeps its values in the row's null mask). A
    // decimal is read as a calculated result keeps it, with its length and scale; a decimal
    // column's own values libmdb reads in place, as it knows which byte of the column's
    // definition is the scale. Binary data and types this reader does not know: the bytes as
    // they are.
    std::optional<AccessValue> decode(int type, std::string_view bytes, std::string& buffer);

private:
    void decodeText(const unsigned char* p, std::size_t n, std::string& out);

    Jet3Text* jet3_;
};

// A decimal number written out in `digits` as a real when it is one, else as that text.
AccessValue numberValue(const std::string& digits);

// The result inside the stored value of a calculated column (Access 2010 and later); none
// when the value is too short to hold one.
std::optional<std::string_view> calculatedResult(std::string_view stored);

}  // namespace zarvel::db
