#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel::text {

// Which rule a search compares by. Letters: the yeh and kaf forms are one letter, Latin case
// aside (persian_fold.h), and the marks keep Latin case. Full: the folds below as well.
enum class SearchFolding { Letters, Full };

// The full rule, one character at a time. Ignored: the diacritics (U+064B to U+065F, U+0670),
// tatweel (U+0640), the zero-width non-joiner and joiner (U+200C, U+200D). Made one: ي ى ئ and
// ی; ك and ک; ة ۀ and ه; أ إ ٱ and ا; ؤ and و; the Persian and Arabic-Indic digits and 0 to 9;
// Latin capitals and small letters. آ stays itself. Every other character is its own fold.
inline constexpr char32_t kIgnored = 0xFFFFFFFF;
char32_t foldCharacter(char32_t c);

// A character that the mark takes in after the last one it found: a diacritic or tatweel.
bool followsLetter(char32_t c);

// One character of text, for the search: a malformed byte is a character of its own (0x110000
// plus the byte), which only the same byte matches. Reads at `pos` and advances it.
char32_t decodeAt(std::string_view s, std::size_t& pos);
// The character that ends at `pos`, moving `pos` back to its start; pos > 0.
char32_t decodeBefore(std::string_view s, std::size_t& pos);
inline constexpr char32_t kFirstByteCharacter = 0x110000;

// The text as the full rule sees it, each character folded and the ignored ones left out; a
// malformed byte stays as it is. What the search index holds.
std::string foldText(std::string_view s);
void foldTextInPlace(std::string& s);

// A phrase under the full rule: folded pieces and the gaps between them. A space or zero-width
// non-joiner of the phrase (and a run of them, up to `gaps[i]` long) matches as many spaces of
// the text or fewer, none included. Spaces at either end of the phrase, as exact search adds
// them, are spaces the text must hold; a gap at either end of the rest would match nothing, so
// there is none. A phrase that folds to nothing has no pieces: every text holds it, as every
// text holds the empty phrase, and no mark shows it.
struct PhrasePattern {
    std::vector<std::string> pieces;  // each of at least one character
    std::vector<int> gaps;            // pieces.size() - 1 of them, each 1 or more
};
PhrasePattern phrasePattern(std::string_view phrase);

}  // namespace zarvel::text
