#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zarvel {
struct Schema;
}

// The phrases that the search figures measure, one of each kind a reader types, found in the
// generated collections.
namespace zarvel::bench {

// The subtree that a search within a subject searches: the top-level subject whose subtree
// holds nearest three thousand questions.
struct Scope {
    std::int32_t id = -1;
    std::string ids;  // its subtree's subject ids, "1, 5, 7"
    std::string title;
    long questions = 0;
};
Scope chooseScope(const std::filesystem::path& database, const Schema& schema);

struct PhraseKind {
    std::string name;         // the line with the index
    std::string noIndexName;  // the line before the index exists
    std::string label;        // what kind of phrase it is
    std::string phrase;       // as typed into the search box
    bool exact = false;
    bool scoped = false;
    double goal = 1.0;     // the wall time's ratio to the best other tool's
    bool cpuGoal = false;  // the CPU time's held to it too
};

// Every kind: a common word, a rare one, one that is not there, two letters, four letters from
// inside words, two words, a sentence of ten words (from the question in the middle of the
// collection), an exact word, a part of a link, and the common word within a subject.
std::vector<PhraseKind> phraseKinds(const std::filesystem::path& database, const Schema& schema);

// The answers from the question in the middle of the collection on, run together and cut to
// `characters` characters: a phrase of the collection's own words, repeated many times, that no
// question holds whole.
std::string longPhrase(const std::filesystem::path& database, const Schema& schema,
                       std::size_t characters);

// `zarvel-cli render --search` of the kind's phrase (within the scope for a scoped one).
std::vector<std::string> searchArguments(const std::string& cli, const std::filesystem::path& data,
                                         const PhraseKind& kind, const Scope& scope);

// What the other tools look for: the phrase, or for an exact search the trimmed phrase
// between two spaces.
std::string peerText(const PhraseKind& kind);

}  // namespace zarvel::bench
