#pragma once

#include <string>
#include <string_view>

namespace zarvel::server {

// The content codings the server sends.
enum class Coding { Identity, Gzip, Brotli };

// The coding a response takes for a request's Accept-Encoding: the one of gzip and br with the
// highest q-value above 0 (br on a tie, as it is the smaller), else none. A request without the
// header, or with one that accepts neither, gets the bytes as they are.
Coding chooseCoding(std::string_view acceptEncoding);

// The Content-Encoding value of a coding ("gzip", "br"); empty for identity.
std::string_view codingName(Coding coding);

// Whether a response of this Content-Type gains by being compressed: text, scripts, XML, the
// icon and the font; not the pictures, which are compressed already.
bool isCompressible(std::string_view contentType);

// The bytes in a coding, at a level: `best` for files compressed once, else a level that a page
// made for each request can afford.
std::string compress(std::string_view bytes, Coding coding, bool best);

}  // namespace zarvel::server
