#pragma once

#include <cstddef>
#include <string>

namespace zarvel::db {

// Text of Jet 4 and later (Access 2000 on) as UTF-8. It is kept as UTF-16LE, or "compressed"
// when it starts with FF FE: then single bytes stand for U+0001..U+00FF and a zero byte switches
// to UTF-16LE pairs and back. A surrogate without its partner becomes U+FFFD.
void decodeJet4Text(const unsigned char* p, std::size_t n, std::string& out);

}  // namespace zarvel::db
