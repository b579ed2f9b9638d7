#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel {
struct Schema;
}

// What the other tools search: copies of the large collection's text made the way a person
// would make them for the sqlite3 shell and for ripgrep, and the queries that find the rows
// the reader finds.
namespace zarvel::bench {

struct PeerFiles {
    // A copy of the database with an FTS5 trigram index of the three searched columns (the
    // copy's rows are its content).
    std::filesystem::path trigram;
    // The three columns and the question's subject, tab-separated, one question a line (tabs
    // and line ends inside a value become U+001F, which no phrase holds).
    std::filesystem::path exportFile;
    std::uintmax_t trigramIndexBytes = 0;  // the FTS5 index's own tables in `trigram`
    std::uintmax_t wordIndexBytes = 0;     // a contentless FTS5 unicode61 index of the same
};

// Made in `folder` when missing or older than the database (about half a minute for 100,000
// questions, fifteen for a million), else reused. Without `make`, missing ones are a failure: a
// program that measures peak memory must not have grown itself making them (a child started by
// posix_spawn inherits its parent's peak at exec).
PeerFiles preparePeers(const std::filesystem::path& database, const Schema& schema,
                       const std::filesystem::path& folder, bool make);

// Every spelling that the search's folding makes equal to the phrase: the yeh and kaf forms,
// and with `latinCase` the Latin letters' capitals. Fails beyond a few hundred.
std::vector<std::string> spellingsOf(std::string_view phrase, bool latinCase);

// The phrase as an FTS5 query of the trigram index (which ignores Latin case itself).
std::string ftsQueryOf(std::string_view phrase);

// The phrase as a ripgrep pattern: one class of its spellings for each character.
std::string ripgrepPatternOf(std::string_view phrase);

// ripgrep's count of the lines of the export that hold the phrase, within the subjects of
// `scopeIds` ("-1", or a list of subject ids).
std::vector<std::string> ripgrepArguments(std::string_view phrase, std::string_view scopeIds,
                                          const std::filesystem::path& exportFile);

// The count of results and the first twenty rows, for the sqlite3 shell: with the trigram
// index (a query of each spelling, or a pattern when they are many; a scan of the copy for a
// phrase of fewer than three characters, which trigrams cannot answer), or scanning the
// database with instr() for each spelling. `scopeIds` as above.
std::string indexedSql(const Schema& schema, std::string_view phrase, std::string_view scopeIds);
std::string scanSql(const Schema& schema, std::string_view phrase);

// The count of results in what `zarvel-cli render --search` printed; -1 when there is none.
long renderedResults(const std::string& json);

// The first line of a program's output as a number; -1 when it is not one.
long firstNumber(const std::string& output);

}  // namespace zarvel::bench
