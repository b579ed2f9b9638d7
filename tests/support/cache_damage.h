#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zarvel::testing {

// Damage to the cache files of the sample, at chosen places: one bit flipped inside a value
// that answers depend on, in a page that SQLite's own checks find intact.

enum class CacheFile { Index, Copy };  // the search index, the snapshot of the Access file

// What a reader is asked: a page by its address, or a search (`phrase` not empty).
struct Probe {
    std::string address;
    std::string phrase;
    std::int32_t scope = -1;
};

struct DamageCase {
    std::string what;
    CacheFile file;
    // The bytes, as the file holds them, in which a bit is flipped: of the byte `at`, else of
    // the one in their middle.
    std::function<std::string(const std::filesystem::path& file)> bytes;
    Probe probe;  // one that reads them
    std::size_t at = std::string::npos;
    std::string table = {};  // whose pages hold them; empty: the first place in the file
};

// Every case: in the index a word's list of rows, its places, a part's trigrams, the schema
// and the key; in the copy a text, a number and the schema.
std::vector<DamageCase> sampleDamageCases();

// The probes that the cases read through, and more: pages of each kind and searches by each way.
std::vector<Probe> sampleProbes();

// Flips one bit (0x04) of a byte where `bytes` first stand in `file`: the one `at` bytes in,
// else the one in their middle.
void flipInside(const std::filesystem::path& file, const std::string& bytes,
                std::size_t at = std::string::npos, const std::string& table = {});

// Flips bit `bit` of the byte at `offset`.
void flipBit(const std::filesystem::path& file, std::uint64_t offset, int bit);

// Overwrites every page of the tables whose names match `like` with bytes that are no page,
// leaving the rest of the file as it was.
void overwritePages(const std::filesystem::path& file, const std::string& like);

// The only file in a folder of the cache.
std::filesystem::path onlyFileIn(const std::filesystem::path& folder);

}  // namespace zarvel::testing
