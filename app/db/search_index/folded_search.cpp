#include "app/db/search_index/folded_search.h"

#include <cstring>

#include "app/core/byte_commonness.h"
#include "app/core/persian_fold.h"

namespace zarvel::db {

namespace {

// Folding (see persian_fold.h) is local: a Latin capital becomes small, and after the byte D9
// the continuations 8A, 89 (yeh forms) become DB 8C and 83 (kaf) becomes DA A9. D9 is never a
// continuation byte, so each byte of the folded text depends only on its two neighbours.
constexpr unsigned char kD9 = 0xD9;

bool isYehTail(unsigned char b) {
    return b == 0x8A || b == 0x89;
}

unsigned char foldedByteAt(std::string_view h, std::size_t i) {
    const auto b = static_cast<unsigned char>(h[i]);
    if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b - 'A' + 'a');
    if (b == kD9 && i + 1 < h.size()) {
        const auto next = static_cast<unsigned char>(h[i + 1]);
        if (isYehTail(next)) return 0xDB;
        if (next == 0x83) return 0xDA;
        return b;
    }
    if ((isYehTail(b) || b == 0x83) && i > 0 && static_cast<unsigned char>(h[i - 1]) == kD9) {
        return b == 0x83 ? 0xA9 : 0x8C;
    }
    return b;
}

}  // namespace

FoldedNeedle::FoldedNeedle(std::string_view phrase) : needle_(text::foldForSearch(phrase)) {
    int best = -1;
    for (std::size_t k = 0; k < needle_.size(); ++k) {
        const auto b = static_cast<unsigned char>(needle_[k]);
        // The raw bytes that can fold into b at this place.
        std::array<unsigned char, 3> raw{b, 0, 0};
        std::size_t count = 1;
        if (b >= 'A' && b <= 'Z') {
            impossible_ = true;  // folding leaves no capital
            return;
        }
        if (b >= 'a' && b <= 'z') {
            raw[count++] = static_cast<unsigned char>(b - 'a' + 'A');
        } else if (b == 0xDB || b == 0xDA) {
            raw[count++] = kD9;
        } else if (b == 0x8C) {
            raw[count++] = 0x8A;
            raw[count++] = 0x89;
        } else if (b == 0xA9) {
            raw[count++] = 0x83;
        }
        int cost = 0;
        for (std::size_t j = 0; j < count; ++j) cost += text::byteCommonness(raw[j]);
        if (best < 0 || cost < best) {
            best = cost;
            anchor_ = k;
            raw_ = raw;
            rawCount_ = count;
        }
    }
}

bool FoldedNeedle::matchesAt(std::string_view h, std::size_t start) const {
    for (std::size_t k = 0; k < needle_.size(); ++k) {
        if (foldedByteAt(h, start + k) != static_cast<unsigned char>(needle_[k])) return false;
    }
    return true;
}

bool FoldedNeedle::foundIn(std::string_view h) const {
    const std::size_t n = needle_.size();
    if (n == 0) return true;
    if (impossible_ || h.size() < n) return false;
    // The anchor of a match at `start` lies at start + anchor_, so within [anchor_, last].
    const std::size_t last = h.size() - n + anchor_;
    const auto find = [&](unsigned char byte, std::size_t from) {
        if (from > last) return std::string_view::npos;
        const void* p = std::memchr(h.data() + from, byte, last + 1 - from);
        return p == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(p) - h.data());
    };
    std::array<std::size_t, 3> next{};
    for (std::size_t j = 0; j < rawCount_; ++j) next[j] = find(raw_[j], anchor_);
    for (;;) {
        std::size_t hit = std::string_view::npos;
        std::size_t which = 0;
        for (std::size_t j = 0; j < rawCount_; ++j) {
            if (next[j] < hit) {
                hit = next[j];
                which = j;
            }
        }
        if (hit == std::string_view::npos) return false;
        if (matchesAt(h, hit - anchor_)) return true;
        next[which] = find(raw_[which], hit + 1);
    }
}

namespace {

std::variant<FoldedNeedle, text::PhraseFinder> needleOf(std::string_view phrase,
                                                        text::SearchFolding folding) {
    if (folding == text::SearchFolding::Letters) return FoldedNeedle(phrase);
    return text::PhraseFinder(phrase);
}

}  // namespace

SearchNeedle::SearchNeedle(std::string_view phrase, text::SearchFolding folding)
    : needle_(needleOf(phrase, folding)) {}

bool SearchNeedle::foundIn(std::string_view haystack) const {
    return std::visit([&](const auto& n) { return n.foundIn(haystack); }, needle_);
}

}  // namespace zarvel::db
