#include "app/core/phrase_finder.h"

#include <array>
#include <cstring>

#include "app/core/byte_commonness.h"
#include "app/core/utf8.h"

namespace zarvel::text {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The characters that fold into `folded`.
std::vector<char32_t> unfolded(char32_t folded) {
    if (folded >= 'a' && folded <= 'z') return {folded, folded - 'a' + 'A'};
    if (folded >= '0' && folded <= '9')
        return {folded, folded - '0' + 0x06F0, folded - '0' + 0x0660};
    switch (folded) {
        case 0x06CC:
            return {0x06CC, 0x064A, 0x0649, 0x0626};
        case 0x06A9:
            return {0x06A9, 0x0643};
        case 0x0647:
            return {0x0647, 0x0629, 0x06C0};
        case 0x0627:
            return {0x0627, 0x0623, 0x0625, 0x0671};
        case 0x0648:
            return {0x0648, 0x0624};
        default:
            return {folded};
    }
}

std::string encoded(char32_t c) {
    if (c >= kFirstByteCharacter) return std::string(1, static_cast<char>(c - kFirstByteCharacter));
    std::string out;
    appendCodePoint(out, c);
    return out;
}

bool ignored(char32_t c) {
    return c < kFirstByteCharacter && foldCharacter(c) == kIgnored;
}

char32_t folded(char32_t c) {
    return c >= kFirstByteCharacter ? c : foldCharacter(c);
}

std::size_t skipForward(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        std::size_t next = pos;
        if (!ignored(decodeAt(text, next))) break;
        pos = next;
    }
    return pos;
}

std::size_t skipBackward(std::string_view text, std::size_t pos) {
    while (pos > 0) {
        std::size_t before = pos;
        if (!ignored(decodeBefore(text, before))) break;
        pos = before;
    }
    return pos;
}

// Whether the byte at `at` is a malformed one, a character of its own.
bool loneByteAt(std::string_view text, std::size_t at) {
    std::size_t after = at;
    if (decodeAt(text, after) < kFirstByteCharacter) return false;
    std::size_t before = at + 1;
    decodeBefore(text, before);
    return before == at;
}

}  // namespace

PhraseFinder::PhraseFinder(const PhrasePattern& pattern) {
    for (std::size_t i = 0; i < pattern.pieces.size(); ++i) {
        if (i > 0) elements_.push_back({0, pattern.gaps[i - 1], {}});
        const std::string& piece = pattern.pieces[i];
        for (std::size_t pos = 0; pos < piece.size();) {
            const char32_t c = decodeAt(piece, pos);
            Element e{c, 0, {}};
            if (c >= kFirstByteCharacter) {
                e.forms.push_back(encoded(c));
            } else {
                for (const char32_t raw : unfolded(c)) e.forms.push_back(encoded(raw));
            }
            elements_.push_back(std::move(e));
        }
    }
    int best = -1;
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        if (elements_[i].gap > 0) continue;
        int cost = 0;
        for (const std::string& f : elements_[i].forms)
            cost += byteCommonness(static_cast<unsigned char>(f.back()));
        if (best < 0 || cost < best) {
            best = cost;
            anchor_ = i;
        }
    }
}

// Elements [from, end) matched from `pos` on: the end of the last one's character, or kNone.
std::size_t PhraseFinder::matchForward(std::string_view text, std::size_t pos,
                                       std::size_t from) const {
    for (std::size_t i = from; i < elements_.size(); ++i) {
        const Element& e = elements_[i];
        pos = skipForward(text, pos);
        if (e.gap > 0) {
            for (int k = 0; k < e.gap && pos < text.size() && text[pos] == ' '; ++k)
                pos = skipForward(text, pos + 1);
            continue;
        }
        if (pos >= text.size() || folded(decodeAt(text, pos)) != e.character) return kNone;
    }
    return pos;
}

// Elements [0, to) matched backwards, the last ending at `pos`: the start of the first one's
// character, or kNone.
std::size_t PhraseFinder::matchBackward(std::string_view text, std::size_t pos,
                                        std::size_t to) const {
    for (std::size_t i = to; i-- > 0;) {
        const Element& e = elements_[i];
        pos = skipBackward(text, pos);
        if (e.gap > 0) {
            for (int k = 0; k < e.gap && pos > 0 && text[pos - 1] == ' '; ++k)
                pos = skipBackward(text, pos - 1);
            continue;
        }
        if (pos == 0 || folded(decodeBefore(text, pos)) != e.character) return kNone;
    }
    return pos;
}

template <class Take>
bool PhraseFinder::eachStart(std::string_view text, std::size_t e, std::size_t from,
                             Take&& take) const {
    const std::vector<std::string>& forms = elements_[e].forms;
    const bool lone = elements_[e].character >= kFirstByteCharacter;
    // The next start of each form; kNone once it has none left.
    std::array<std::size_t, 4> next{};
    const auto find = [&](std::size_t f, std::size_t at) {
        const std::string& form = forms[f];
        const std::size_t last = form.size() - 1;
        for (std::size_t pos = at + last; pos < text.size();) {
            const void* p = std::memchr(text.data() + pos, form.back(), text.size() - pos);
            if (p == nullptr) return kNone;
            const auto hit = static_cast<std::size_t>(static_cast<const char*>(p) - text.data());
            const std::size_t start = hit - last;
            if (std::memcmp(text.data() + start, form.data(), last) == 0 &&
                (!lone || loneByteAt(text, start))) {
                return start;
            }
            pos = hit + 1;
        }
        return kNone;
    };
    for (std::size_t f = 0; f < forms.size(); ++f) next[f] = find(f, from);
    for (;;) {
        std::size_t which = 0;
        for (std::size_t f = 1; f < forms.size(); ++f) {
            if (next[f] < next[which]) which = f;
        }
        const std::size_t start = next[which];
        if (start == kNone) return false;
        if (take(start, start + forms[which].size())) return true;
        next[which] = find(which, start + 1);
    }
}

bool PhraseFinder::foundIn(std::string_view text) const {
    if (elements_.empty()) return true;
    return eachStart(text, anchor_, 0, [&](std::size_t start, std::size_t end) {
        return matchBackward(text, start, anchor_) != kNone &&
               matchForward(text, end, anchor_ + 1) != kNone;
    });
}

std::optional<PhraseFinder::Span> PhraseFinder::findFrom(std::string_view text,
                                                         std::size_t from) const {
    if (elements_.empty()) return std::nullopt;
    std::optional<Span> found;
    eachStart(text, 0, from, [&](std::size_t start, std::size_t end) {
        std::size_t last = matchForward(text, end, 1);
        if (last == kNone) return false;
        while (last < text.size()) {
            std::size_t next = last;
            if (!followsLetter(decodeAt(text, next))) break;
            last = next;
        }
        found = Span{start, last};
        return true;
    });
    return found;
}

bool PhraseFinder::startsIn(std::string_view text) const {
    const std::size_t first = skipForward(text, 0);
    const std::optional<Span> span = findFrom(text, first);
    return span && span->begin == first;
}

}  // namespace zarvel::text
