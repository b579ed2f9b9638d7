#include "bench/support/peer_files.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

#include "app/core/schema.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::bench {

namespace fs = std::filesystem;

namespace {

// What a copy was made from: the way it was made (raised when that changes) and the database
// as it was.
std::string stampOf(const fs::path& database, int version) {
    struct stat st {};
    if (::stat(database.c_str(), &st) != 0)
        throw std::runtime_error("Cannot examine " + database.string());
    return std::to_string(version) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string sqlText(std::string_view s) {
    std::string out = "'";
    for (const char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string columnsOf(const Schema& s, const std::string& prefix = "") {
    return prefix + db::quotedName(s.questionTitleCol) + ", " + prefix +
           db::quotedName(s.questionTextCol) + ", " + prefix + db::quotedName(s.questionAnswerCol);
}

std::uintmax_t pagesOf(sqlite3* db, const std::string& like) {
    try {
        db::Statement stmt =
            db::prepare(db, "SELECT sum(pgsize) FROM dbstat WHERE name LIKE " + sqlText(like));
        db::check(sqlite3_step(stmt.get()), db, "dbstat");
        return static_cast<std::uintmax_t>(sqlite3_column_int64(stmt.get(), 0));
    } catch (const std::exception&) {
        return 0;  // a SQLite without dbstat: the caller measures the files
    }
}

void makeTrigram(const fs::path& database, const Schema& s, const fs::path& file) {
    fs::copy_file(database, file, fs::copy_options::overwrite_existing);
    db::SqliteHandle db = db::openSqlite(file.string(), SQLITE_OPEN_READWRITE);
    db::execute(db.get(),
                "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                "CREATE VIRTUAL TABLE peer_fts USING fts5(title, question, answer, content=" +
                    sqlText(s.questionsTable) +
                    ", content_rowid='rowid', tokenize='trigram');"
                    "INSERT INTO peer_fts (rowid, title, question, answer) SELECT rowid, " +
                    columnsOf(s) + " FROM " + db::quotedName(s.questionsTable) + "; COMMIT");
}

void makeWords(const fs::path& database, const Schema& s, const fs::path& file) {
    fs::remove(file);
    db::SqliteHandle db = db::openSqlite(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db::Statement attach = db::prepare(db.get(), "ATTACH DATABASE ? AS source");
    const std::string name = database.string();
    sqlite3_bind_text(attach.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
    db::check(sqlite3_step(attach.get()), db.get(), "attach");
    attach.reset();
    db::execute(db.get(),
                "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                "CREATE VIRTUAL TABLE words USING fts5(title, question, answer, content='',"
                " tokenize='unicode61');"
                "INSERT INTO words (rowid, title, question, answer) SELECT rowid, " +
                    columnsOf(s) + " FROM source." + db::quotedName(s.questionsTable) +
                    "; COMMIT; VACUUM");
}

void makeExport(const fs::path& database, const Schema& s, const fs::path& file) {
    db::SqliteHandle db = db::openSqlite(database.string(), SQLITE_OPEN_READONLY);
    db::Statement rows = db::prepare(
        db.get(), "SELECT " + db::quotedName(s.questionSubjectCol) + ", " + columnsOf(s) +
                      " FROM " + db::quotedName(s.questionsTable) + " ORDER BY rowid");
    std::ofstream out(file, std::ios::binary);
    std::string line;
    while (sqlite3_step(rows.get()) == SQLITE_ROW) {
        line.clear();
        for (int c = 1; c < 4; ++c) {
            if (c > 1) line += '\t';
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), c));
            const int n = sqlite3_column_bytes(rows.get(), c);
            for (int i = 0; p != nullptr && i < n; ++i) {
                const char ch = p[i];
                line += (ch == '\t' || ch == '\n' || ch == '\r') ? '\x1F' : ch;
            }
        }
        line += '\t' + std::to_string(sqlite3_column_int64(rows.get(), 0)) + '\n';
        out << line;
    }
    if (!out) throw std::runtime_error("Cannot write " + file.string());
}

// The phrase's characters (not bytes).
std::size_t charactersOf(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// How many spellings spellingsOf would give, without Latin case.
double spellingCount(std::string_view phrase) {
    double n = 1;
    for (std::size_t i = 0; i + 1 < phrase.size(); ++i) {
        const auto b = static_cast<unsigned char>(phrase[i]);
        const auto next = static_cast<unsigned char>(phrase[i + 1]);
        if ((b == 0xDB && next == 0x8C) || (b == 0xD9 && (next == 0x8A || next == 0x89)))
            n *= 3;
        else if ((b == 0xDA && next == 0xA9) || (b == 0xD9 && next == 0x83))
            n *= 2;
    }
    return n;
}

// The phrase as a pattern with one class of its spellings for each character that has
// several (the yeh and kaf forms, a Latin letter's two cases); `literal` writes any other
// character as the pattern's language needs it.
std::string classPatternOf(std::string_view phrase, void (*literal)(std::string&, char)) {
    std::string out;
    for (std::size_t i = 0; i < phrase.size();) {
        const auto b = static_cast<unsigned char>(phrase[i]);
        const auto next = i + 1 < phrase.size() ? static_cast<unsigned char>(phrase[i + 1]) : 0;
        if ((b == 0xDB && next == 0x8C) || (b == 0xD9 && (next == 0x8A || next == 0x89))) {
            out += "[\xDB\x8C\xD9\x8A\xD9\x89]";
            i += 2;
        } else if ((b == 0xDA && next == 0xA9) || (b == 0xD9 && next == 0x83)) {
            out += "[\xDA\xA9\xD9\x83]";
            i += 2;
        } else if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
            out += '[';
            out += char(b | 0x20);
            out += char(b & ~0x20);
            out += ']';
            ++i;
        } else {
            literal(out, char(b));
            ++i;
        }
    }
    return out;
}

// The phrase as a GLOB pattern, "*...*".
std::string globOf(std::string_view phrase) {
    const auto literal = [](std::string& out, char c) {
        if (c == '*' || c == '?' || c == '[') {
            out += '[';
            out += c;
            out += ']';
        } else {
            out += c;
        }
    };
    return "*" + classPatternOf(phrase, literal) + "*";
}

}  // namespace

PeerFiles preparePeers(const fs::path& database, const Schema& schema, const fs::path& folder,
                       bool make) {
    fs::create_directories(folder);
    PeerFiles p;
    p.trigram = folder / "trigram.sqlite";
    p.exportFile = folder / "questions.tsv";
    const fs::path words = folder / "words.sqlite";
    fs::remove(folder / "stamp");  // of the copies' first layout
    // Each copy with its stamp beside it, so that a change to one makes only that one again.
    const struct {
        const fs::path& file;
        int version;
        void (*make)(const fs::path&, const Schema&, const fs::path&);
    } copies[] = {
        {p.trigram, 1, makeTrigram}, {words, 1, makeWords}, {p.exportFile, 2, makeExport}};
    for (const auto& c : copies) {
        const fs::path stamp = c.file.string() + ".stamp";
        const std::string want = stampOf(database, c.version);
        if (fs::exists(stamp) && readAll(stamp) == want) continue;
        if (!make)
            throw std::runtime_error("No copies for the other tools: run zarvel-bench-peers");
        std::fprintf(stderr, "Making %s for the other tools\n", c.file.c_str());
        fs::remove(stamp);
        c.make(database, schema, c.file);
        std::ofstream(stamp) << want;
    }
    {
        db::SqliteHandle db = db::openSqlite(p.trigram.string(), SQLITE_OPEN_READONLY);
        p.trigramIndexBytes = pagesOf(db.get(), "peer_fts%");
    }
    if (p.trigramIndexBytes == 0)
        p.trigramIndexBytes = fs::file_size(p.trigram) - fs::file_size(database);
    p.wordIndexBytes = fs::file_size(words);
    return p;
}

std::vector<std::string> spellingsOf(std::string_view phrase, bool latinCase) {
    std::vector<std::string> out{""};
    for (std::size_t i = 0; i < phrase.size();) {
        std::vector<std::string> forms;
        const auto b = static_cast<unsigned char>(phrase[i]);
        const auto next = i + 1 < phrase.size() ? static_cast<unsigned char>(phrase[i + 1]) : 0;
        std::size_t len = 1;
        if ((b == 0xDB && next == 0x8C) || (b == 0xD9 && (next == 0x8A || next == 0x89))) {
            forms = {"\xDB\x8C", "\xD9\x8A", "\xD9\x89"};  // the yeh forms
            len = 2;
        } else if ((b == 0xDA && next == 0xA9) || (b == 0xD9 && next == 0x83)) {
            forms = {"\xDA\xA9", "\xD9\x83"};  // the two kafs
            len = 2;
        } else if (latinCase && ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'))) {
            forms = {std::string(1, char(b | 0x20)), std::string(1, char(b & ~0x20))};
        } else {
            forms = {std::string(1, char(b))};
        }
        std::vector<std::string> grown;
        for (const std::string& o : out)
            for (const std::string& f : forms) grown.push_back(o + f);
        out = std::move(grown);
        if (out.size() > 512) throw std::runtime_error("Too many spellings of the phrase");
        i += len;
    }
    return out;
}

std::string ftsQueryOf(std::string_view phrase) {
    std::string q;
    for (const std::string& s : spellingsOf(phrase, false)) {
        if (!q.empty()) q += " OR ";
        q += '"';
        for (const char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
        q += '"';
    }
    return q;
}

std::string ripgrepPatternOf(std::string_view phrase) {
    return classPatternOf(phrase, [](std::string& out, char c) {
        // ripgrep refuses escapes of what is not special to it.
        if (std::string_view("\\.+*?()|[]{}^$#&-~").find(c) != std::string_view::npos) out += '\\';
        out += c;
    });
}

std::string indexedSql(const Schema& s, std::string_view phrase, std::string_view scopeIds) {
    const std::string q = db::quotedName(s.questionsTable);
    const std::string inScope = scopeIds == "-1" ? ""
                                                 : q + "." + db::quotedName(s.questionSubjectCol) +
                                                       " IN (" + std::string(scopeIds) + ")";
    if (charactersOf(phrase) < 3) {
        // Trigrams cannot answer it: the sqlite3 shell scans the copy's questions.
        const std::string glob = sqlText(globOf(phrase));
        std::string where;
        for (const std::string* c : {&s.questionTitleCol, &s.questionTextCol, &s.questionAnswerCol})
            where +=
                (where.empty() ? "(" : " OR ") + q + "." + db::quotedName(*c) + " GLOB " + glob;
        where += ")";
        if (!inScope.empty()) where += " AND " + inScope;
        return "SELECT count(*) FROM " + q + " WHERE " + where + ";\nSELECT * FROM " + q +
               " WHERE " + where + " ORDER BY rowid LIMIT 20;\n";
    }
    std::string hits;
    if (spellingCount(phrase) <= 64) {
        hits =
            "SELECT rowid AS id FROM peer_fts WHERE peer_fts MATCH " + sqlText(ftsQueryOf(phrase));
    } else {
        // Too many spellings for one query of each: the trigrams of a pattern with a class for
        // each letter that has several.
        const std::string glob = sqlText(globOf(phrase));
        for (const char* c : {"title", "question", "answer"}) {
            hits += hits.empty() ? "" : " UNION ";
            hits += "SELECT rowid AS id FROM peer_fts WHERE " + std::string(c) + " GLOB " + glob;
        }
    }
    const std::string with = "WITH hits AS (" + hits + ") ";
    const std::string joined = " FROM hits JOIN " + q + " ON " + q + ".rowid = hits.id" +
                               (inScope.empty() ? "" : " WHERE " + inScope);
    // Without a scope the index alone counts.
    const std::string count = inScope.empty() ? " FROM hits" : joined;
    return with + "SELECT count(*)" + count + ";\n" + with + "SELECT " + q + ".*" + joined +
           " ORDER BY hits.id LIMIT 20;\n";
}

std::vector<std::string> ripgrepArguments(std::string_view phrase, std::string_view scopeIds,
                                          const fs::path& exportFile) {
    const std::string pattern = ripgrepPatternOf(phrase);
    std::string line;
    if (scopeIds != "-1") {
        // The subject's number ends the line.
        std::string ids;
        for (const char c : scopeIds) {
            if (c == ',')
                ids += '|';
            else if (c != ' ')
                ids += c;
        }
        line = pattern + ".*\t(?:" + ids + ")$";
    } else if (phrase.find_first_not_of("0123456789") == std::string_view::npos) {
        line = pattern + ".*\t";  // not in the subject's number
    } else {
        line = pattern;
    }
    return {"rg", "--no-config", "--count", "-e", line, exportFile.string()};
}

std::string scanSql(const Schema& s, std::string_view phrase) {
    std::string where;
    for (const std::string& spelling : spellingsOf(phrase, true)) {
        for (const std::string* c :
             {&s.questionTitleCol, &s.questionTextCol, &s.questionAnswerCol}) {
            where += where.empty() ? "" : " OR ";
            where += "instr(" + db::quotedName(*c) + ", " + sqlText(spelling) + ") > 0";
        }
    }
    const std::string q = db::quotedName(s.questionsTable);
    return "SELECT count(*) FROM " + q + " WHERE " + where + ";\nSELECT * FROM " + q + " WHERE " +
           where + " ORDER BY rowid LIMIT 20;\n";
}

long renderedResults(const std::string& json) {
    // The results' heading: the total count, in a font of its own.
    const std::string label = "\xD8\xAA\xD8\xB9\xD8\xAF\xD8\xA7\xD8\xAF \xDA\xA9\xD9\x84 ";
    const std::size_t at = json.find(label);
    if (at == std::string::npos) return -1;
    std::size_t i = json.find('>', at);
    if (i == std::string::npos) return -1;
    ++i;
    long n = 0;
    bool any = false;
    for (; i < json.size() && json[i] >= '0' && json[i] <= '9'; ++i) {
        n = n * 10 + (json[i] - '0');
        any = true;
    }
    return any ? n : -1;
}

long firstNumber(const std::string& output) {
    long n = 0;
    std::size_t i = 0;
    for (; i < output.size() && output[i] >= '0' && output[i] <= '9'; ++i)
        n = n * 10 + (output[i] - '0');
    return i == 0 ? -1 : n;
}

}  // namespace zarvel::bench
