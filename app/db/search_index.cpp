#include "app/db/search_index.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/persian_fold.h"
#include "app/core/schema.h"
#include "app/core/utf8.h"
#include "app/db/cache_file.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

// Raised whenever the build writes something different, so that older files are rebuilt.
constexpr int kFormatVersion = 1;
// FTS5 tables at most; the smallest top-level subjects share the last one beyond that.
constexpr std::size_t kMaxParts = 24;
constexpr std::uint64_t kProgressStep = 1024;

using Key = std::map<std::string, std::string>;

std::string statText(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return "none";
    const std::int64_t mtime = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return std::to_string(st.st_size) + ":" + std::to_string(mtime) + ":" +
           std::to_string(st.st_ino);
}

std::string namesOf(const SearchColumns& c) {
    return c.questionsTable + "." + c.subjectCol + "." + c.titleCol + "." + c.textCol + "." +
           c.answerCol + "/" + c.subjectsTable + "." + c.subjectIdCol + "." + c.subjectParentCol;
}

// Taken before the build reads anything: a file that changes meanwhile differs from it later.
Key keyOf(const fs::path& database, const SearchColumns& columns) {
    struct stat st {};
    if (::stat(database.c_str(), &st) != 0) {
        throw Failure("Cannot examine the database " + database.string() + ": " +
                      std::strerror(errno));
    }
    return {
        {"format", std::to_string(kFormatVersion)},
        {"source", database.string()},
        {"file", statText(database)},
        // Committed rows may wait in the write-ahead log, which the file's own size misses.
        {"wal", statText(database.string() + "-wal")},
        {"names", namesOf(columns)},
    };
}

// Whether the trigram tokenizer keeps every character of the text as it is: it stops at a zero
// character, and turns bytes that are not UTF-8, U+FFFE and U+FFFF into U+FFFD.
bool tokenizerKeeps(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t before = pos;
        const char32_t cp = text::nextCodePoint(s, pos);
        if (cp == 0 || cp == 0xFFFE || cp == 0xFFFF) return false;
        if (cp == text::kReplacementCharacter && s.substr(before, pos - before) != "\xEF\xBF\xBD") {
            return false;
        }
    }
    return true;
}

std::string_view columnText(sqlite3_stmt* stmt, int c) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
    return p == nullptr
               ? std::string_view{}
               : std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
}

bool integerAt(sqlite3_stmt* stmt, int c, std::int64_t& value) {
    if (sqlite3_column_type(stmt, c) != SQLITE_INTEGER) return false;
    value = sqlite3_column_int64(stmt, c);
    return true;
}

struct Part {
    std::vector<std::int64_t> subjects;
    std::uint64_t questions = 0;
    bool remainder = false;
};

// Each subject's top-level subject: the end of its chain of parents that has the parent 0.
// A subject whose chain ends elsewhere, cycles, or passes an id that more than one subject
// has, belongs to none.
std::unordered_map<std::int64_t, std::int64_t> topLevelOfSubjects(sqlite3* db,
                                                                  const SearchColumns& c) {
    Statement stmt =
        prepare(db, "SELECT " + quotedName(c.subjectIdCol) + ", " + quotedName(c.subjectParentCol) +
                        " FROM " + quotedName(c.subjectsTable));
    std::unordered_map<std::int64_t, std::int64_t> parent;
    std::unordered_set<std::int64_t> doubtful;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        std::int64_t id = 0;
        std::int64_t up = 0;
        if (!integerAt(stmt.get(), 0, id)) continue;
        if (!integerAt(stmt.get(), 1, up) || !parent.emplace(id, up).second) doubtful.insert(id);
    }
    check(rc, db, "Cannot read the subjects for the search index");

    std::unordered_map<std::int64_t, std::int64_t> top;
    for (const auto& [id, ignored] : parent) {
        std::vector<std::int64_t> chain;
        std::unordered_set<std::int64_t> seen;
        std::int64_t at = id;
        std::optional<std::int64_t> found;
        for (;;) {
            if (const auto known = top.find(at); known != top.end()) {
                found = known->second;
                break;
            }
            const auto p = parent.find(at);
            if (p == parent.end() || doubtful.count(at) != 0 || !seen.insert(at).second) break;
            chain.push_back(at);
            if (p->second == 0) {
                found = at;
                break;
            }
            at = p->second;
        }
        if (!found) continue;
        for (const std::int64_t s : chain) top.emplace(s, *found);
    }
    return top;
}

// A half-built file is thrown away, never repaired, so it needs no journal; nothing deleted in
// it needs overwriting either.
constexpr std::string_view kBuildPragmas =
    "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE;"
    "PRAGMA secure_delete=OFF; PRAGMA cache_size=-8192";

constexpr std::string_view kFtsTable =
    "fts5(title, question, answer, content='', columnsize=0,"
    " tokenize='trigram case_sensitive 1')";

// Terms an FTS5 table gathers in memory before it writes them out: larger batches mean fewer
// segments to merge later.
constexpr int kPendingBytes = 8 << 20;

constexpr std::size_t kMaxWorkers = 8;  // and the parts' files attached at the end

std::string partTable(std::size_t part) {
    return "zarvel_text_" + std::to_string(part);
}

void step(sqlite3_stmt* stmt, sqlite3* db) {
    check(sqlite3_step(stmt), db, "Cannot write the search index");
    sqlite3_reset(stmt);
}

void createNewFile(const std::string& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw Failure("Cannot create the search index " + file + ": " + std::strerror(errno));
    }
    ::close(fd);
}

struct PartPlan {
    std::vector<Part> parts;
    std::unordered_map<std::int64_t, std::size_t> partOfSubject;
    std::size_t remainder = 0;  // the part of rows filed under no subject; parts.size(): none
    std::uint64_t total = 0;    // questions
};

// One part for each top-level subject's questions, the largest first; past the limit the
// smallest share one; and one for questions filed under no subject of the tree.
PartPlan planParts(sqlite3* source, const SearchColumns& c) {
    const auto top = topLevelOfSubjects(source, c);
    std::map<std::int64_t, Part> byTop;
    for (const auto& [subject, t] : top) byTop[t].subjects.push_back(subject);
    PartPlan plan;
    Statement counts = prepare(source, "SELECT " + quotedName(c.subjectCol) + ", count(*) FROM " +
                                           quotedName(c.questionsTable) + " GROUP BY 1");
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(counts.get())) == SQLITE_ROW) {
        const auto n = static_cast<std::uint64_t>(sqlite3_column_int64(counts.get(), 1));
        plan.total += n;
        std::int64_t subject = 0;
        if (!integerAt(counts.get(), 0, subject)) continue;
        if (const auto t = top.find(subject); t != top.end()) byTop[t->second].questions += n;
    }
    check(rc, source, "Cannot count the questions for the search index");
    for (auto& [t, part] : byTop) {
        if (part.questions > 0) plan.parts.push_back(std::move(part));
    }
    std::stable_sort(plan.parts.begin(), plan.parts.end(),
                     [](const Part& a, const Part& b) { return a.questions > b.questions; });
    if (plan.parts.size() > kMaxParts - 1) {
        Part& shared = plan.parts[kMaxParts - 2];
        for (std::size_t i = kMaxParts - 1; i < plan.parts.size(); ++i) {
            shared.subjects.insert(shared.subjects.end(), plan.parts[i].subjects.begin(),
                                   plan.parts[i].subjects.end());
            shared.questions += plan.parts[i].questions;
        }
        plan.parts.resize(kMaxParts - 1);
    }
    std::uint64_t placed = 0;
    for (Part& p : plan.parts) {
        placed += p.questions;
        std::sort(p.subjects.begin(), p.subjects.end());
    }
    if (placed < plan.total) plan.parts.push_back({{}, plan.total - placed, true});
    for (std::size_t i = 0; i < plan.parts.size(); ++i) {
        for (const std::int64_t s : plan.parts[i].subjects) plan.partOfSubject[s] = i;
    }
    plan.remainder = !plan.parts.empty() && plan.parts.back().remainder ? plan.parts.size() - 1
                                                                        : plan.parts.size();
    return plan;
}

// One worker: the FTS5 tables of its parts, in a file of its own. It reads every row but
// folds and writes only those of its parts; the first worker also lists the rows that fit in
// no part. Rows whose text the tokenizer would change are listed, not written.
void buildParts(const fs::path& database, const fs::path& file, const SearchColumns& c,
                const PartPlan& plan, const std::vector<std::size_t>& mine, bool unplaced,
                std::atomic<std::uint64_t>& done, const std::atomic<bool>& stop,
                std::vector<std::int64_t>& odd) {
    SqliteHandle source = openSqlite(database.string(), SQLITE_OPEN_READONLY);
    createNewFile(file.string());
    SqliteHandle db = openSqlite(file.string(), SQLITE_OPEN_READWRITE);
    execute(db.get(), std::string(kBuildPragmas) + "; BEGIN");
    std::vector<Statement> inserts(plan.parts.size());
    for (const std::size_t p : mine) {
        const std::string table = partTable(p);
        execute(db.get(), "CREATE VIRTUAL TABLE " + table + " USING " + std::string(kFtsTable) +
                              "; INSERT INTO " + table + " (" + table +
                              ", rank) VALUES ('hashsize', " + std::to_string(kPendingBytes) + ")");
        inserts[p] = prepare(db.get(), "INSERT INTO " + table +
                                           " (rowid, title, question, answer) VALUES (?, ?, ?, ?)");
    }

    Statement rows = prepare(
        source.get(), "SELECT rowid, " + quotedName(c.subjectCol) + ", " + quotedName(c.titleCol) +
                          ", " + quotedName(c.textCol) + ", " + quotedName(c.answerCol) + " FROM " +
                          quotedName(c.questionsTable) + " ORDER BY rowid");
    std::array<std::string, 3> folded;
    std::uint64_t mineDone = 0;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = rows.get();
        std::size_t part = plan.remainder;
        std::int64_t subject = 0;
        if (integerAt(row, 1, subject)) {
            if (const auto p = plan.partOfSubject.find(subject); p != plan.partOfSubject.end())
                part = p->second;
        }
        const bool placed = part < plan.parts.size();
        if (placed ? inserts[part] == nullptr : !unplaced) continue;

        const std::int64_t rowid = sqlite3_column_int64(row, 0);
        bool keeps = placed;
        std::array<bool, 3> isNull{};
        for (int k = 0; k < 3 && keeps; ++k) {
            isNull[std::size_t(k)] = sqlite3_column_type(row, 2 + k) == SQLITE_NULL;
            if (isNull[std::size_t(k)]) continue;
            std::string& f = folded[std::size_t(k)];
            f.assign(columnText(row, 2 + k));
            keeps = tokenizerKeeps(f);
            text::foldForSearchInPlace(f);
        }
        if (!keeps) {
            odd.push_back(rowid);
        } else {
            sqlite3_stmt* insert = inserts[part].get();
            sqlite3_bind_int64(insert, 1, rowid);
            for (int k = 0; k < 3; ++k) {
                const std::string& f = folded[std::size_t(k)];
                if (isNull[std::size_t(k)]) {
                    sqlite3_bind_null(insert, 2 + k);
                } else {
                    sqlite3_bind_text64(insert, 2 + k, f.data(), f.size(), SQLITE_STATIC,
                                        SQLITE_UTF8);
                }
            }
            step(insert, db.get());
        }
        done.fetch_add(1, std::memory_order_relaxed);
        if (++mineDone % kProgressStep == 0 && stop.load(std::memory_order_relaxed)) {
            throw Failure("The search index build was stopped");
        }
    }
    check(rc, source.get(), "Cannot read the questions for the search index");
    rows.reset();
    inserts.clear();
    execute(db.get(), "COMMIT");
    const int closed = sqlite3_close(db.release());
    if (closed != SQLITE_OK) check(closed, nullptr, "Cannot finish the search index");
}

}  // namespace

SearchColumns searchColumnsOf(const Schema& schema) {
    return {schema.questionsTable,  schema.questionSubjectCol, schema.questionTitleCol,
            schema.questionTextCol, schema.questionAnswerCol,  schema.subjectsTable,
            schema.subjectIdCol,    schema.subjectParentCol};
}

std::optional<std::string> indexPhrase(std::string_view phrase) {
    const std::string folded = text::foldForSearch(phrase);
    if (!tokenizerKeeps(folded) || text::characterCount(folded) < 3) return std::nullopt;
    std::string query = "\"";
    for (const char c : folded) {
        query += c;
        if (c == '"') query += '"';
    }
    return query + "\"";
}

SearchIndexFile::SearchIndexFile(const fs::path& database, const fs::path& cacheFolder,
                                 SearchColumns columns)
    : columns_(std::move(columns)) {
    std::error_code ec;
    database_ = fs::canonical(database, ec);
    if (ec) database_ = fs::absolute(database);
    file_ = cacheFolder / "search" /
            (hashName(database_.string() + "\n" + namesOf(columns_)) + ".sqlite");
}

std::optional<SearchIndexLayout> SearchIndexFile::current() const {
    std::error_code ec;
    if (!fs::is_regular_file(file_, ec)) return std::nullopt;
    try {
        const Key key = keyOf(database_, columns_);
        SqliteHandle db = openSqlite(file_.string(), SQLITE_OPEN_READONLY);
        Key stored;
        Statement keyRows = prepare(db.get(), "SELECT name, value FROM zarvel_key");
        while (sqlite3_step(keyRows.get()) == SQLITE_ROW) {
            stored[std::string(columnText(keyRows.get(), 0))] =
                std::string(columnText(keyRows.get(), 1));
        }
        if (stored != key) return std::nullopt;

        SearchIndexLayout layout;
        Statement parts =
            prepare(db.get(), "SELECT part, fts, remainder FROM zarvel_parts ORDER BY part");
        std::map<std::int64_t, std::size_t> byNumber;
        while (sqlite3_step(parts.get()) == SQLITE_ROW) {
            byNumber[sqlite3_column_int64(parts.get(), 0)] = layout.parts.size();
            layout.parts.push_back({std::string(columnText(parts.get(), 1)),
                                    {},
                                    sqlite3_column_int(parts.get(), 2) != 0});
        }
        Statement subjects =
            prepare(db.get(), "SELECT subject, part FROM zarvel_part_subjects ORDER BY subject");
        while (sqlite3_step(subjects.get()) == SQLITE_ROW) {
            const auto part = byNumber.find(sqlite3_column_int64(subjects.get(), 1));
            if (part == byNumber.end()) return std::nullopt;
            layout.parts[part->second].subjects.push_back(sqlite3_column_int64(subjects.get(), 0));
        }
        Statement odd =
            prepare(db.get(), "SELECT EXISTS (SELECT 1 FROM " + std::string(kOddRowsTable) + ")");
        check(sqlite3_step(odd.get()), db.get(), "Cannot read the search index");
        layout.oddRows = sqlite3_column_int(odd.get(), 0) != 0;
        return layout;
    } catch (const Failure&) {
        return std::nullopt;  // unreadable: built again
    }
}

bool SearchIndexFile::build(const IndexProgress& progress, const std::atomic<bool>* cancel,
                            std::size_t threads) const {
    if (current()) return false;
    const fs::path folder = file_.parent_path();
    makePrivateFolder(folder);
    const std::string building = startBuild(file_, "search index").string();
    const Key key = keyOf(database_, columns_);

    std::vector<fs::path> made;  // every file of this build, removed unless it succeeds
    try {
        SqliteHandle source = openSqlite(database_.string(), SQLITE_OPEN_READONLY);
        try {
            prepare(source.get(), "SELECT rowid FROM " + quotedName(columns_.questionsTable));
        } catch (const Failure&) {
            throw Failure("The index keeps questions by rowid, which the table " +
                          columns_.questionsTable + " does not have");
        }
        const PartPlan plan = planParts(source.get(), columns_);
        source.reset();

        // The parts go to workers, the largest first to the least loaded one.
        if (threads == 0) threads = std::thread::hardware_concurrency();
        const std::size_t workers =
            std::max<std::size_t>(1, std::min({kMaxWorkers, plan.parts.size(), threads}));
        std::vector<std::vector<std::size_t>> mine(workers);
        {
            std::vector<std::uint64_t> load(workers, 0);
            for (std::size_t p = 0; p < plan.parts.size(); ++p) {
                const auto w = static_cast<std::size_t>(std::min_element(load.begin(), load.end()) -
                                                        load.begin());
                mine[w].push_back(p);
                load[w] += plan.parts[p].questions;
            }
        }
        std::vector<fs::path> partFiles;
        for (std::size_t w = 0; w < workers; ++w) {
            partFiles.push_back(building + "." + std::to_string(w));
            made.push_back(partFiles.back());
        }
        std::atomic<std::uint64_t> done{0};
        std::atomic<bool> stop{false};
        std::vector<std::vector<std::int64_t>> odd(workers);
        std::vector<std::string> failures(workers);
        std::atomic<std::size_t> finished{0};
        std::vector<std::thread> running;
        for (std::size_t w = 0; w < workers; ++w) {
            running.emplace_back([&, w] {
                try {
                    buildParts(database_, partFiles[w], columns_, plan, mine[w], w == 0, done, stop,
                               odd[w]);
                } catch (const std::exception& e) {
                    failures[w] = e.what();
                    stop.store(true);
                }
                finished.fetch_add(1);
            });
        }
        // Progress is reported on the calling thread.
        while (finished.load() < workers) {
            if (cancel != nullptr && cancel->load()) stop.store(true);
            if (progress) progress(done.load(), plan.total);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (std::thread& t : running) t.join();
        if (cancel != nullptr && cancel->load())
            throw Failure("The search index build was stopped");
        for (const std::string& f : failures) {
            if (!f.empty()) throw Failure(f);
        }

        made.push_back(building);
        createNewFile(building);
        SqliteHandle db = openSqlite(building, SQLITE_OPEN_READWRITE);
        execute(db.get(), std::string(kBuildPragmas));
        for (std::size_t w = 0; w < workers; ++w) {
            Statement attach = prepare(db.get(), "ATTACH DATABASE ? AS part" + std::to_string(w));
            const std::string file = partFiles[w].string();
            sqlite3_bind_text(attach.get(), 1, file.c_str(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(attach.get()), db.get(), "Cannot read the search index part");
        }
        execute(db.get(),
                "BEGIN;"
                "CREATE TABLE zarvel_key (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
                "CREATE TABLE zarvel_parts (part INTEGER PRIMARY KEY, fts TEXT NOT NULL,"
                " remainder INTEGER NOT NULL);"
                "CREATE TABLE zarvel_part_subjects (subject INTEGER PRIMARY KEY,"
                " part INTEGER NOT NULL);"
                "CREATE TABLE " +
                    std::string(kOddRowsTable) + " (row INTEGER PRIMARY KEY);");
        Statement addPart = prepare(db.get(), "INSERT INTO zarvel_parts VALUES (?, ?, ?)");
        Statement addSubject = prepare(db.get(), "INSERT INTO zarvel_part_subjects VALUES (?, ?)");
        for (std::size_t p = 0; p < plan.parts.size(); ++p) {
            const std::string table = partTable(p);
            sqlite3_bind_int64(addPart.get(), 1, std::int64_t(p));
            sqlite3_bind_text(addPart.get(), 2, table.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(addPart.get(), 3, plan.parts[p].remainder ? 1 : 0);
            step(addPart.get(), db.get());
            for (const std::int64_t subject : plan.parts[p].subjects) {
                sqlite3_bind_int64(addSubject.get(), 1, subject);
                sqlite3_bind_int64(addSubject.get(), 2, std::int64_t(p));
                step(addSubject.get(), db.get());
            }
        }
        // Each part's table made here, then given the contents of its twin in the worker's
        // file: the tables behind an FTS5 table hold all of its state.
        for (std::size_t w = 0; w < workers; ++w) {
            const std::string part = "part" + std::to_string(w);
            for (const std::size_t p : mine[w]) {
                const std::string table = partTable(p);
                execute(db.get(),
                        "CREATE VIRTUAL TABLE main." + table + " USING " + std::string(kFtsTable));
                Statement shadows = prepare(
                    db.get(), "SELECT name FROM " + part +
                                  ".sqlite_master WHERE type = 'table' AND substr(name, 1, " +
                                  std::to_string(table.size() + 1) + ") = '" + table + "_'");
                std::vector<std::string> names;
                while (sqlite3_step(shadows.get()) == SQLITE_ROW)
                    names.emplace_back(columnText(shadows.get(), 0));
                shadows.reset();
                for (const std::string& shadow : names) {
                    execute(db.get(), "DELETE FROM main." + quotedName(shadow) +
                                          "; INSERT INTO main." + quotedName(shadow) +
                                          " SELECT * FROM " + part + "." + quotedName(shadow));
                }
            }
        }
        Statement addOdd =
            prepare(db.get(), "INSERT INTO " + std::string(kOddRowsTable) + " VALUES (?)");
        for (const std::vector<std::int64_t>& rows : odd) {
            for (const std::int64_t row : rows) {
                sqlite3_bind_int64(addOdd.get(), 1, row);
                step(addOdd.get(), db.get());
            }
        }
        Statement addKey = prepare(db.get(), "INSERT INTO zarvel_key VALUES (?, ?)");
        for (const auto& [k, v] : key) {
            sqlite3_bind_text(addKey.get(), 1, k.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(addKey.get(), 2, v.c_str(), -1, SQLITE_TRANSIENT);
            step(addKey.get(), db.get());
        }
        addPart.reset();
        addSubject.reset();
        addOdd.reset();
        addKey.reset();
        execute(db.get(), "COMMIT");
        const int closed = sqlite3_close(db.release());
        if (closed != SQLITE_OK) check(closed, nullptr, "Cannot finish the search index");
        for (const fs::path& f : partFiles) fs::remove(f);
        if (progress) progress(plan.total, plan.total);
        finishBuild(building, file_, "search index");
    } catch (...) {
        for (const fs::path& f : made) {
            std::error_code ec;
            fs::remove(f, ec);
        }
        throw;
    }
    return true;
}

namespace {

class MatchCounter {
public:
    MatchCounter(fs::path file, const SearchIndexLayout& layout) : file_(std::move(file)) {
        for (const SearchIndexLayout::Part& p : layout.parts) tables_.insert(p.table);
    }

    std::int64_t count(const std::vector<std::pair<std::string, std::string>>& work) {
        for (const auto& [table, phrase] : work) {
            if (tables_.count(table) == 0) throw Failure("No part of the index is called " + table);
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t threads =
            std::max<std::size_t>(1, std::min({work.size(), kMaxCountThreads,
                                               std::size_t(std::thread::hardware_concurrency())}));
        while (connections_.size() < threads) {
            connections_.push_back(
                openSqlite(file_.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX));
            execute(connections_.back().get(), "PRAGMA mmap_size=1099511627776");
        }
        std::atomic<std::size_t> next{0};
        std::atomic<std::int64_t> total{0};
        std::vector<std::string> failures(threads);
        const auto run = [&](std::size_t t) {
            try {
                sqlite3* db = connections_[t].get();
                for (std::size_t i; (i = next.fetch_add(1)) < work.size();) {
                    const auto& [table, phrase] = work[i];
                    Statement stmt = prepare(
                        db, "SELECT count(*) FROM " + table + " WHERE " + table + " MATCH ?");
                    sqlite3_bind_text(stmt.get(), 1, phrase.data(), int(phrase.size()),
                                      SQLITE_STATIC);
                    check(sqlite3_step(stmt.get()), db, "Cannot count in the search index");
                    total.fetch_add(sqlite3_column_int64(stmt.get(), 0));
                }
            } catch (const std::exception& e) {
                failures[t] = e.what();
            }
        };
        std::vector<std::thread> helpers;
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(run, t);
        run(0);
        for (std::thread& h : helpers) h.join();
        for (const std::string& f : failures) {
            if (!f.empty()) throw Failure(f);
        }
        return total.load();
    }

private:
    static constexpr std::size_t kMaxCountThreads = 8;

    fs::path file_;
    std::unordered_set<std::string> tables_;
    std::mutex mutex_;
    std::vector<SqliteHandle> connections_;
};

void countMatches(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    try {
        std::vector<std::pair<std::string, std::string>> work;
        for (int i = 0; i + 1 < argc; i += 2) {
            const auto* table = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
            const auto* phrase = reinterpret_cast<const char*>(sqlite3_value_text(argv[i + 1]));
            if (table == nullptr || phrase == nullptr) throw Failure("A part or phrase is Null");
            work.emplace_back(table,
                              std::string(phrase, std::size_t(sqlite3_value_bytes(argv[i + 1]))));
        }
        if (argc % 2 != 0) throw Failure("Parts and phrases come in pairs");
        sqlite3_result_int64(ctx, static_cast<MatchCounter*>(sqlite3_user_data(ctx))->count(work));
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

}  // namespace

void registerMatchCounter(sqlite3* db, const fs::path& indexFile, const SearchIndexLayout& layout) {
    auto counter = std::make_unique<MatchCounter>(indexFile, layout);
    const int rc = sqlite3_create_function_v2(
        db, std::string(kCountMatchesFunction).c_str(), -1, SQLITE_UTF8, counter.get(),
        countMatches, nullptr, nullptr, [](void* p) { delete static_cast<MatchCounter*>(p); });
    // On failure SQLite has already called the destructor.
    counter.release();
    check(rc, db, "Cannot register the search index's counter");
}

BackgroundIndexBuild::BackgroundIndexBuild(SearchIndexFile index) : index_(std::move(index)) {
    thread_ = std::thread([this] {
        try {
            index_.build({}, &cancel_, std::max(1u, std::thread::hardware_concurrency() / 2));
        } catch (const std::exception& e) {
            failure_ = e.what();
        }
        finished_.store(true, std::memory_order_release);
    });
}

BackgroundIndexBuild::~BackgroundIndexBuild() {
    cancel_.store(true, std::memory_order_relaxed);
    if (thread_.joinable()) thread_.join();
}

}  // namespace zarvel::db
