#include "tests/support/cache_damage.h"

#include <gtest/gtest.h>

#include "app/core/persian_fold.h"
#include "app/db/sqlite_handle.h"
#include "tests/support/test_support.h"

namespace zarvel::testing {

namespace fs = std::filesystem;

namespace {

// The first value of a query on the file, read as it is stored.
std::string valueOf(const fs::path& file, const std::string& sql) {
    db::SqliteHandle db = db::openSqlite(file.string(), SQLITE_OPEN_READONLY);
    db::Statement stmt = db::prepare(db.get(), sql);
    db::check(sqlite3_step(stmt.get()), db.get(), sql);
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt.get(), 0));
    return std::string(data == nullptr ? "" : data,
                       std::size_t(sqlite3_column_bytes(stmt.get(), 0)));
}

// The number of a run in the index's word lists.
std::int64_t runNumber(const fs::path& index, std::string_view word) {
    const std::string folded = text::foldForSearch(word);
    db::SqliteHandle db = db::openSqlite(index.string(), SQLITE_OPEN_READONLY);
    db::Statement stmt = db::prepare(db.get(), "SELECT first, words FROM zarvel_words");
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        std::int64_t id = sqlite3_column_int64(stmt.get(), 0);
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt.get(), 1));
        const std::string runs(data, std::size_t(sqlite3_column_bytes(stmt.get(), 1)));
        for (std::size_t at = 0; at < runs.size(); ++id) {
            const std::size_t end = runs.find('\0', at);
            if (runs.compare(at, end - at, folded) == 0) return id;
            at = end + 1;
        }
    }
    ADD_FAILURE() << "no run " << word;
    return -1;
}

std::function<std::string(const fs::path&)> listOf(const char* table, const char* column,
                                                   const char* word) {
    return [=](const fs::path& index) {
        return valueOf(index, "SELECT " + std::string(column) + " FROM " + table +
                                  " WHERE word = " + std::to_string(runNumber(index, word)));
    };
}

std::function<std::string(const fs::path&)> fixed(std::string bytes) {
    return [bytes](const fs::path&) { return bytes; };
}

}  // namespace

std::vector<DamageCase> sampleDamageCases() {
    const Probe word{"", "حافظه", -1};
    const Probe words{"", "حافظه رم", -1};
    const Probe trigrams{"", "حاف", 10};  // within a subject
    const Probe subject{"?id=15", "", -1};
    return {
        {"a word's rows", CacheFile::Index, listOf("zarvel_word_rows", "rows", "حافظه"), word},
        {"a word's places", CacheFile::Index, listOf("zarvel_word_places", "places", "حافظه"),
         words},
        // The record of its segments, which every search of the part reads.
        {"a part's trigrams", CacheFile::Index,
         [](const fs::path& index) {
             return valueOf(index, "SELECT block FROM zarvel_text_0_data WHERE id = 10");
         },
         trigrams, std::string::npos, "zarvel_text_0_data"},
        // zarvel_text_1 becomes zarvel_taxt_1.
        {"the schema",
         CacheFile::Index,
         fixed("CREATE VIRTUAL TABLE zarvel_text_1 USING"),
         {"", "تغذیه", 30},
         29},
        {"the key", CacheFile::Index,
         [](const fs::path& index) {
             return valueOf(index, "SELECT value FROM zarvel_key WHERE name = 'source'");
         },
         word},
        {"an answer's text",
         CacheFile::Copy,
         [](const fs::path& copy) {
             return valueOf(copy, "SELECT qanswer FROM qa WHERE qid = 1001");
         },
         {"?id=15?showId=1001", "", -1}},
        // The record's values follow each other: the byte before the title is its subject.
        {"a question's subject", CacheFile::Copy,
         [](const fs::path& copy) {
             const std::string title = valueOf(copy, "SELECT qtitle FROM qa WHERE qid = 1001");
             const std::string bytes = readFile(copy);
             const std::size_t at = bytes.find(title);
             EXPECT_NE(at, std::string::npos);
             return bytes.substr(at - 1, title.size() + 1);
         },
         subject, 0},
        // qa becomes qe.
        {"the schema", CacheFile::Copy, fixed("CREATE TABLE \"qa\""), subject, 15},
    };
}

std::vector<Probe> sampleProbes() {
    return {
        {"?id=15", "", -1},
        {"?id=15?showId=1001", "", -1},
        {"?id=1?alphabet=1", "", -1},
        {"?id=17?page=2", "", -1},
        {"", "حافظه", -1},
        {"", "حافظه رم", -1},
        {"", "برنامه", 10},
        {"", "حاف", 10},
        {"", "تغذیه", 30},
        {"", "رم", -1},
    };
}

void flipInside(const fs::path& file, const std::string& bytes, std::size_t at,
                const std::string& table) {
    ASSERT_FALSE(bytes.empty());
    std::string content = readFile(file);
    std::size_t start = std::string::npos;
    if (table.empty()) {
        start = content.find(bytes);
    } else {
        db::SqliteHandle db = db::openSqlite(file.string(), SQLITE_OPEN_READONLY);
        const auto pageSize = std::size_t(std::stoll(valueOf(file, "PRAGMA page_size")));
        db::Statement pages =
            db::prepare(db.get(), "SELECT pageno FROM dbstat WHERE name = ? ORDER BY pageno");
        sqlite3_bind_text(pages.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (start == std::string::npos && sqlite3_step(pages.get()) == SQLITE_ROW) {
            const std::size_t page = std::size_t(sqlite3_column_int64(pages.get(), 0) - 1);
            const std::size_t found =
                std::string_view(content).substr(page * pageSize, pageSize).find(bytes);
            if (found != std::string::npos) start = page * pageSize + found;
        }
    }
    ASSERT_NE(start, std::string::npos) << "the bytes are not in " << file;
    content[start + (at == std::string::npos ? bytes.size() / 2 : at)] ^= 0x04;
    writeFile(file, content);
}

void flipBit(const fs::path& file, std::uint64_t offset, int bit) {
    std::string content = readFile(file);
    ASSERT_LT(offset, content.size());
    content[std::size_t(offset)] = char(content[std::size_t(offset)] ^ (1 << bit));
    writeFile(file, content);
}

void overwritePages(const fs::path& file, const std::string& like) {
    std::vector<std::int64_t> pages;
    std::int64_t pageSize = 0;
    {
        db::SqliteHandle db = db::openSqlite(file.string(), SQLITE_OPEN_READONLY);
        db::Statement size = db::prepare(db.get(), "PRAGMA page_size");
        db::check(sqlite3_step(size.get()), db.get(), "page size");
        pageSize = sqlite3_column_int64(size.get(), 0);
        db::Statement stmt = db::prepare(db.get(), "SELECT pageno FROM dbstat WHERE name LIKE ?");
        sqlite3_bind_text(stmt.get(), 1, like.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt.get()) == SQLITE_ROW)
            pages.push_back(sqlite3_column_int64(stmt.get(), 0));
    }
    ASSERT_FALSE(pages.empty());
    std::string bytes = readFile(file);
    for (const std::int64_t page : pages) {
        bytes.replace(static_cast<std::size_t>((page - 1) * pageSize),
                      static_cast<std::size_t>(pageSize), static_cast<std::size_t>(pageSize),
                      '\xA5');
    }
    writeFile(file, bytes);
}

fs::path onlyFileIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    EXPECT_EQ(files.size(), 1u) << folder;
    return files.empty() ? fs::path() : files[0];
}

}  // namespace zarvel::testing
