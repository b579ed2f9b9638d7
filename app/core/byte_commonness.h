#pragma once

namespace zarvel::text {

// How often a byte turns up in Persian text in UTF-8, roughly: a search looks first for the
// rarest byte of its phrase.
inline int byteCommonness(unsigned char b) {
    if (b >= 0xD8 && b <= 0xDB) return 100;  // lead bytes of the Arabic letters
    switch (b) {
        case ' ':
            return 60;
        case 0xA7:  // alef
            return 40;
        case 0x8C:  // yeh, zero-width non-joiner
            return 30;
        case 0x86:
        case 0x88:
        case 0x85:
        case 0xB1:
            return 25;
        case 0xAF:
        case 0x87:
        case 0x84:
        case 0xAA:
            return 18;
        case 0xB3:
        case 0xA9:
        case 0xA8:
            return 12;
        default:
            break;
    }
    if (b >= 0x80 && b <= 0xBF) return 6;
    if (b >= 'a' && b <= 'z') return 8;
    if (b == '<' || b == '>' || b == '"' || b == '=' || b == '/') return 6;
    return 2;
}

}  // namespace zarvel::text
