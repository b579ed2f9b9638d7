#include "app/core/persian_fold.h"

namespace zarvel::text {

namespace {

// UTF-8: U+064A D9 8A, U+0649 D9 89, U+06CC DB 8C; U+0643 D9 83, U+06A9 DA A9.
// Folded forms: yeh U+06CC, kaf U+06A9 (the Persian letters).
inline void foldAt(std::string& s, std::size_t i) {
    const auto a = static_cast<unsigned char>(s[i]);
    const auto b = static_cast<unsigned char>(s[i + 1]);
    if (a == 0xD9 && (b == 0x8A || b == 0x89)) {
        s[i] = static_cast<char>(0xDB);
        s[i + 1] = static_cast<char>(0x8C);
    } else if (a == 0xD9 && b == 0x83) {
        s[i] = static_cast<char>(0xDA);
        s[i + 1] = static_cast<char>(0xA9);
    }
}

template <bool kLowerLatin>
void foldInPlace(std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (kLowerLatin && c >= 'A' && c <= 'Z') {
            s[i] = static_cast<char>(c - 'A' + 'a');
        } else if (c == 0xD9 && i + 1 < s.size() &&
                   (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            foldAt(s, i);
            ++i;
        }
    }
}

}  // namespace

std::string foldPersian(std::string_view s) {
    std::string out(s);
    foldInPlace<false>(out);
    return out;
}

std::string foldForSearch(std::string_view s) {
    std::string out(s);
    foldInPlace<true>(out);
    return out;
}

void foldForSearchInPlace(std::string& s) {
    foldInPlace<true>(s);
}

}  // namespace zarvel::text
