#include "app/core/search_rule.h"

#include "app/core/utf8.h"

namespace zarvel::text {

namespace {

constexpr char32_t kZwnj = 0x200C;

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

char32_t foldCharacter(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    if (c >= 0x064B && c <= 0x065F) return kIgnored;
    if (c >= 0x06F0 && c <= 0x06F9) return c - 0x06F0 + '0';
    if (c >= 0x0660 && c <= 0x0669) return c - 0x0660 + '0';
    switch (c) {
        case 0x0670:
        case 0x0640:
        case 0x200C:
        case 0x200D:
            return kIgnored;
        case 0x064A:
        case 0x0649:
        case 0x0626:
            return 0x06CC;
        case 0x0643:
            return 0x06A9;
        case 0x0629:
        case 0x06C0:
            return 0x0647;
        case 0x0623:
        case 0x0625:
        case 0x0671:
            return 0x0627;
        case 0x0624:
            return 0x0648;
        default:
            return c;
    }
}

bool followsLetter(char32_t c) {
    return (c >= 0x064B && c <= 0x065F) || c == 0x0670 || c == 0x0640;
}

char32_t decodeAt(std::string_view s, std::size_t& pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
        ++pos;
        return b;
    }
    std::size_t n = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 1;
        cp = b & 0x1F;
        least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 2;
        cp = b & 0x0F;
        least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 3;
        cp = b & 0x07;
        least = 0x10000;
    }
    if (n == 0 || pos + n >= s.size()) {
        ++pos;
        return kFirstByteCharacter + b;
    }
    for (std::size_t k = 1; k <= n; ++k) {
        const auto c = static_cast<unsigned char>(s[pos + k]);
        if (!isContinuation(c)) {
            ++pos;
            return kFirstByteCharacter + b;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kFirstByteCharacter + b;
    }
    pos += n + 1;
    return cp;
}

char32_t decodeBefore(std::string_view s, std::size_t& pos) {
    // The sequence that ends at pos, if a well-formed one does; else the byte before it alone.
    for (std::size_t back = 2; back <= 4 && back <= pos; ++back) {
        if (isContinuation(static_cast<unsigned char>(s[pos - back + 1])) == false) break;
        const std::size_t start = pos - back;
        if (isContinuation(static_cast<unsigned char>(s[start]))) continue;
        std::size_t at = start;
        const char32_t cp = decodeAt(s, at);
        if (at == pos && cp < kFirstByteCharacter) {
            pos = start;
            return cp;
        }
        break;
    }
    --pos;
    const auto b = static_cast<unsigned char>(s[pos]);
    return b < 0x80 ? b : kFirstByteCharacter + b;
}

void foldTextInPlace(std::string& s) {
    // Folding never makes a character longer: written over the text as it is read.
    std::size_t out = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        const auto b = static_cast<unsigned char>(s[pos]);
        if (b < 0x80) {
            s[out++] = static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        const char32_t cp = decodeAt(s, pos);
        if (cp >= kFirstByteCharacter) {
            s[out++] = static_cast<char>(b);
            continue;
        }
        const char32_t f = foldCharacter(cp);
        if (f == kIgnored) continue;
        if (f == cp) {
            for (std::size_t k = start; k < pos; ++k) s[out++] = s[k];
            continue;
        }
        // Every fold that changes a character is of one of two bytes, into one or two.
        if (f < 0x80) {
            s[out++] = static_cast<char>(f);
        } else {
            s[out++] = static_cast<char>(0xC0 | (f >> 6));
            s[out++] = static_cast<char>(0x80 | (f & 0x3F));
        }
    }
    s.resize(out);
}

std::string foldText(std::string_view s) {
    std::string out(s);
    foldTextInPlace(out);
    return out;
}

PhrasePattern phrasePattern(std::string_view phrase) {
    std::size_t lead = 0;
    while (lead < phrase.size() && phrase[lead] == ' ') ++lead;
    std::size_t trail = 0;
    while (trail < phrase.size() - lead && phrase[phrase.size() - 1 - trail] == ' ') ++trail;
    const std::string_view middle = phrase.substr(lead, phrase.size() - lead - trail);

    PhrasePattern p;
    std::string piece(lead, ' ');
    int gap = 0;  // the spaces and non-joiners since the last character kept
    for (std::size_t pos = 0; pos < middle.size();) {
        const std::size_t start = pos;
        const char32_t cp = decodeAt(middle, pos);
        if (cp == ' ' || cp == kZwnj) {
            ++gap;
            continue;
        }
        const char32_t f = cp >= kFirstByteCharacter ? cp : foldCharacter(cp);
        if (f == kIgnored) continue;
        if (gap > 0 && piece.size() > lead) {
            p.pieces.push_back(std::move(piece));
            p.gaps.push_back(gap);
            piece.clear();
            lead = 0;
        }
        gap = 0;
        if (cp >= kFirstByteCharacter) {
            piece += middle[start];
        } else {
            appendCodePoint(piece, f);
        }
    }
    piece.append(trail, ' ');
    if (!piece.empty()) p.pieces.push_back(std::move(piece));
    return p;
}

}  // namespace zarvel::text
