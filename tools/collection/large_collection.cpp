/*
 * Generates a large question archive: a SQLite file and the settings.ini that describes it.
 * writeCollection grows a subject tree, deals the questions out to the subjects, shuffles them and
 * writes the tables row by row, with TextMaker supplying titles, questions and answers from the
 * compiled-in word lists. All choices come from one Random seeded by the shape, which TextMaker
 * shares by reference. So one more draw, or a changed order of draws, changes what is generated
 * after it.
 */
#include "tools/collection/large_collection.h"

#include <algorithm>
#include <fstream>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

namespace zarvel::resources {
extern const std::string_view kCollectionWords;
}

namespace zarvel::bench {

namespace fs = std::filesystem;

namespace {

// splitmix64: the same numbers from the same seed on every machine and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 <= n < bound
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
    // Both ends can come up: between(4, 9) is 4 + below(6), so 4 to 9.
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
    // The top 53 bits, as many as a double holds exactly, divided by 2 to the 53rd: 0 or more and
    // always below 1.
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }

    // v must not be empty, since below would then divide by zero. The reference points into v.
    template <typename T>
    const T& pick(const std::vector<T>& v) {
        return v[static_cast<std::size_t>(below(static_cast<int>(v.size())))];
    }
    // Swaps each place from the end with a random one at or before it. std::shuffle leaves the
    // resulting order to the library, so it could not replace this.
    template <typename T>
    void shuffle(std::vector<T>& v) {
        for (std::size_t i = v.size(); i > 1; --i) {
            std::swap(v[i - 1], v[static_cast<std::size_t>(below(static_cast<int>(i)))]);
        }
    }

private:
    std::uint64_t state_;
};

// The word lists of words.txt, compiled in.
struct WordLists {
    std::vector<std::string> words;   // Persian yeh and kaf; a part of the text gets the
                                      // Arabic forms, as older archives typed them
    std::vector<std::string> arabic;  // Arabic spellings as older texts have them
    std::vector<std::string> latin;
    std::vector<std::string> subjects;  // subject titles are drawn from these
};

const WordLists& wordLists() {
    static const WordLists lists = [] {
        WordLists l;
        std::vector<std::string>* current = nullptr;
        std::string_view rest = resources::kCollectionWords;
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            if (line.empty() || line.front() == '#') continue;
            if (line == "[words]")
                current = &l.words;
            else if (line == "[arabic]")
                current = &l.arabic;
            else if (line == "[latin]")
                current = &l.latin;
            else if (line == "[subjects]")
                current = &l.subjects;
            else if (current)
                current->emplace_back(line);
            else
                throw std::runtime_error("words.txt: a word before the first list");
        }
        // pick cannot draw from an empty list, so this is settled before any word is drawn.
        if (l.words.empty() || l.arabic.empty() || l.latin.empty() || l.subjects.empty()) {
            throw std::runtime_error("words.txt: a word list is empty");
        }
        return l;
    }();
    return lists;
}

// Replaces every occurrence of the Persian yeh and kaf with the Arabic letters.
std::string arabicForms(std::string s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // char may be signed, and then a byte such as 0xDB would compare as negative and never
        // match.
        const auto a = static_cast<unsigned char>(s[i]);
        const auto b = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        // Both forms take two bytes in UTF-8, so the length stays the same. At the end b is 0, and
        // a lone first byte is copied as it is.
        if (a == 0xDB && b == 0x8C) {  // ی -> ي
            out += "\xD9\x8A";
            ++i;
        } else if (a == 0xDA && b == 0xA9) {  // ک -> ك
            out += "\xD9\x83";
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Makes the texts of the collection. startQuestion must come before a question's texts, since it
// sets the spelling that word then follows until the next question.
class TextMaker {
public:
    explicit TextMaker(Random& random) : random_(random) {}

    // One question's own style: a fifth of them typed with the Arabic letters throughout.
    void startQuestion() { arabic_ = random_.chance(20); }

    std::string word() {
        // Of 1000 values, 0 to 11 give a Latin word (1.2%), 12 to 15 an Arabic spelling (0.4%) and
        // the rest an ordinary word.
        const int roll = random_.below(1000);
        std::string w;
        if (roll < 12) {
            w = random_.pick(wordLists().latin);
        } else if (roll < 16) {
            w = random_.pick(wordLists().arabic);
        } else {
            w = random_.pick(wordLists().words);
        }
        // Mixed texts too: a word now and then in the other spelling.
        if (arabic_ || random_.chance(4)) w = arabicForms(std::move(w));
        return w;
    }

    std::string words(int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            if (i > 0) out += ' ';
            out += word();
        }
        return out;
    }

    std::string title() {
        std::string t = words(random_.between(4, 9));
        if (random_.chance(8)) t = "«" + word() + "» " + t;
        return t + "؟";
    }

    std::string questionText() {
        std::string t = words(random_.between(15, 40));
        if (random_.chance(5)) t += " \"" + random_.pick(wordLists().latin) + "\"";
        if (random_.chance(3)) t += " it's";
        return t + "؟";
    }

    // Paragraphs with some markup, and links to other questions of the site.
    std::string answer(int targetBytes, int linkSubject, int linkQuestion) {
        // The closing paragraph with the link takes about 250 bytes; a paragraph about 250.
        const int target = targetBytes * random_.between(70, 130) / 100 - 280;
        // With targetBytes 2000 and a draw of 100 the target is 1720 bytes. A target of 0 or less
        // gives no paragraph before the closing one with the link.
        std::string a;
        // The size is checked only between paragraphs, so the text can overshoot by up to one of
        // them. It counts bytes, and a Persian letter takes two.
        while (static_cast<int>(a.size()) < target) {
            a += "<p>";
            const int n = random_.between(12, 30);
            for (int i = 0; i < n; ++i) {
                if (i > 0) a += ' ';
                const int roll = random_.below(100);
                if (roll < 4) {
                    a += "<b>" + words(random_.between(1, 3)) + "</b>";
                } else if (roll < 6) {
                    a += "<br>";
                } else {
                    a += word();
                }
            }
            a += ".</p>";
        }
        const char* prefix = random_.chance(85)
                                 ? "http://www.qa-archive.example/persian/squestions/"
                                 : "http://qa-archive.example/persian/squestions/";
        // The ampersand is written as an entity because the address stands in an HTML attribute.
        a += "<p>" + words(2) + " <a href=\"" + prefix +
             "index.php?gid=" + std::to_string(linkSubject) +
             "&amp;qid=" + std::to_string(linkQuestion) + "\" target=\"_blank\">" + words(3) +
             "</a></p>";
        return a;
    }

    std::string subjectTitle() {
        std::string t = random_.pick(wordLists().subjects);
        if (random_.chance(40)) t += " و " + random_.pick(wordLists().subjects);
        if (random_.chance(20)) t = arabicForms(std::move(t));
        return t;
    }

private:
    Random& random_;
    bool arabic_ = false;
};

// One subject while the tree is built. id is its index plus one; parent is an id but topLevel an
// index, so the two must not be mixed up.
struct Subject {
    int id = 0;
    int parent = 0;
    int depth = 1;
    int topLevel = 0;  // index of its top-level ancestor
    int priority = 0;
    int children = 0;
    int questions = 0;
    std::string title;
};

// Accepts the good results of a prepare and of a step alike. The message is the connection's
// latest, so check must come right after the call it judges.
void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
    }
}

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : "failed";
        sqlite3_free(error);
        throw std::runtime_error(std::string(sql) + ": " + message);
    }
}

// Shares of `total` in proportion to the weights, summing exactly to it.
std::vector<int> share(int total, const std::vector<double>& weights) {
    const double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
    std::vector<int> out(weights.size(), 0);
    // With no positive weight the result is all zeros, whatever the total; the loop that hands out
    // leftovers would never end.
    if (weights.empty() || sum <= 0) return out;
    int given = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // Rounds down, so some of the total may be left. For 10 over weights 1, 1, 1 each gets 3,
        // and the loop below hands the missing one to the first: 4, 3, 3.
        out[i] = static_cast<int>(total * weights[i] / sum);
        given += out[i];
    }
    for (std::size_t i = 0; given < total; i = (i + 1) % weights.size()) {
        if (weights[i] > 0) {
            ++out[i];
            ++given;
        }
    }
    return out;
}

}  // namespace

// Works in order: tree, question counts, shuffle, database, settings. An earlier large.sqlite in
// the folder is replaced. Returns the ids of the big subject and of the scoped top-level subject.
CollectionFacts writeCollection(const fs::path& folder, const CollectionShape& shape) {
    // The first top-level subject holds the scoped branch and the second the deep chain, hence at
    // least two. The question total must cover both fixed shares, or the remainder would be
    // negative.
    if (shape.subjects < shape.topLevelSubjects + shape.maxDepth || shape.topLevelSubjects < 2 ||
        shape.questions < shape.bigSubjectQuestions + shape.scopedSubtreeQuestions) {
        throw std::runtime_error("The collection's shape does not fit together");
    }
    Random random(shape.seed);
    TextMaker text(random);

    // The tree: top-level subjects first, then one chain down to the deepest level under the
    // second, then every other subject below a parent that is not yet at the deepest level.
    // Broad parents draw more children, so the tree has both bushy and thin branches.
    std::vector<Subject> subjects;
    std::vector<double> pull;
    const auto add = [&](int parentIndex) {
        Subject s;
        s.id = static_cast<int>(subjects.size()) + 1;
        s.title = text.subjectTitle();
        if (parentIndex >= 0) {
            Subject& p = subjects[static_cast<std::size_t>(parentIndex)];
            s.parent = p.id;
            s.depth = p.depth + 1;
            s.topLevel = p.topLevel;
            s.priority = ++p.children;
        } else {
            s.topLevel = static_cast<int>(subjects.size());
            s.priority = s.topLevel + 1;
        }
        subjects.push_back(std::move(s));
        pull.push_back(1.0 + random.unit() * 3.0);
    };
    for (int i = 0; i < shape.topLevelSubjects; ++i) add(-1);
    // Each new subject becomes the parent of the next. With maxDepth 5 this adds four, at depths 2
    // to 5 below index 1.
    for (int depth = 2, parent = 1; depth <= shape.maxDepth; ++depth) {
        add(parent);
        parent = static_cast<int>(subjects.size()) - 1;
    }
    // The scoped top-level subject (the first in priority) keeps a small branch of its own.
    const int scopedTop = 0;
    // 2000 subjects give a branch of 50; 200 would give 5 and get 8.
    const int scopedSubjects = std::max(8, shape.subjects / 40);
    for (int i = 0; i < scopedSubjects; ++i) {
        // Collected anew each time, so a subject just added can be a parent too. The top-level
        // subject itself always qualifies, so the list is never empty.
        std::vector<int> candidates;
        for (std::size_t j = 0; j < subjects.size(); ++j) {
            if (subjects[j].topLevel == scopedTop && subjects[j].depth < 4)
                candidates.push_back(static_cast<int>(j));
        }
        add(random.pick(candidates));
    }
    while (static_cast<int>(subjects.size()) < shape.subjects) {
        // A parent drawn by its pull, among subjects outside the scoped branch.
        double total = 0;
        // Depth divides the pull: 3.0 weighs 3.0 at depth 1 but 1.0 at depth 3, so shallow
        // subjects tend to gain more children.
        for (std::size_t j = 0; j < subjects.size(); ++j) {
            if (subjects[j].depth < shape.maxDepth && subjects[j].topLevel != scopedTop)
                total += pull[j] / subjects[j].depth;
        }
        double at = random.unit() * total;
        int chosen = -1;
        // With weights 2, 1, 1 and at = 2.4, the first leaves 0.4 and the second -0.6, so the
        // second is chosen. The subjects skipped must be those left out of the sum; if rounding
        // leaves at above 0, the last candidate stands.
        for (std::size_t j = 0; j < subjects.size(); ++j) {
            if (subjects[j].depth >= shape.maxDepth || subjects[j].topLevel == scopedTop) continue;
            chosen = static_cast<int>(j);
            at -= pull[j] / subjects[j].depth;
            if (at <= 0) break;
        }
        add(chosen);
    }

    // Questions per subject: the big subject (at depth 3 under the second top-level subject),
    // the scoped branch's fixed total, and the rest spread unevenly; a few subjects stay empty.
    int bigIndex = -1;
    // The chain was added before other subjects in this branch, so its member at depth 3 is found
    // first. A maxDepth of 3 or more ensures that there is one.
    for (std::size_t j = 0; j < subjects.size(); ++j) {
        if (subjects[j].topLevel == 1 && subjects[j].depth == 3) {
            bigIndex = static_cast<int>(j);
            break;
        }
    }
    std::vector<double> scopedWeights(subjects.size(), 0.0);
    std::vector<double> otherWeights(subjects.size(), 0.0);
    for (std::size_t j = 0; j < subjects.size(); ++j) {
        // A weight left at 0 keeps the subject without questions; the big one gets its fixed
        // number instead.
        if (static_cast<int>(j) == bigIndex || random.chance(10)) continue;
        // The product of two draws leans to small values, so many subjects get few questions and
        // some get many; w runs from 0.2 to just under 4.2.
        const double w = 0.2 + random.unit() * random.unit() * 4.0;
        (subjects[j].topLevel == scopedTop ? scopedWeights : otherWeights)[j] = w;
    }
    const std::vector<int> scopedShares = share(shape.scopedSubtreeQuestions, scopedWeights);
    const std::vector<int> otherShares = share(
        shape.questions - shape.bigSubjectQuestions - shape.scopedSubtreeQuestions, otherWeights);
    std::vector<int> questionSubjects;  // subject index of each question, in stored order
    questionSubjects.reserve(static_cast<std::size_t>(shape.questions));
    for (std::size_t j = 0; j < subjects.size(); ++j) {
        // A subject has a weight in at most one of the two lists, so the other adds 0.
        subjects[j].questions = static_cast<int>(j) == bigIndex ? shape.bigSubjectQuestions
                                                                : scopedShares[j] + otherShares[j];
        questionSubjects.insert(questionSubjects.end(),
                                static_cast<std::size_t>(subjects[j].questions),
                                static_cast<int>(j));
    }
    // An archive grows over the years: the questions of one subject lie all over the table.
    random.shuffle(questionSubjects);

    fs::create_directories(folder);
    const fs::path file = folder / "large.sqlite";
    fs::remove(file);
    sqlite3* raw = nullptr;
    const int openRc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Owns the handle before the result is checked, since SQLite can hand one out even when
    // opening fails, and it must be closed.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
    check(openRc, raw, "Cannot create the collection");
    exec(db.get(),
         "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
         "CREATE TABLE subjects (id INTEGER, parent_id INTEGER, title TEXT, priority INTEGER,"
         " totalSubMenus INTEGER, totalQuestions INTEGER);"
         "CREATE TABLE questions (id INTEGER, subject_id INTEGER, title TEXT, question TEXT,"
         " answer TEXT);");

    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db.get(), "INSERT INTO subjects VALUES (?, ?, ?, ?, ?, ?)", -1, &stmt,
                             nullptr),
          db.get(), "Cannot write subjects");
    for (const Subject& s : subjects) {
        sqlite3_bind_int(stmt, 1, s.id);
        sqlite3_bind_int(stmt, 2, s.parent);
        // SQLITE_STATIC means that SQLite keeps no copy, so the string must live until the step is
        // done; the same holds for the question texts below.
        sqlite3_bind_text(stmt, 3, s.title.data(), static_cast<int>(s.title.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt, 4, s.priority);
        sqlite3_bind_int(stmt, 5, s.children);
        sqlite3_bind_int(stmt, 6, s.questions);
        check(sqlite3_step(stmt), db.get(), "Cannot write a subject");
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);

    check(sqlite3_prepare_v2(db.get(), "INSERT INTO questions VALUES (?, ?, ?, ?, ?)", -1, &stmt,
                             nullptr),
          db.get(), "Cannot write questions");
    std::vector<std::pair<int, int>> written;  // (subject id, question id), for links
    written.reserve(questionSubjects.size());
    int id = 0;
    for (const int subjectIndex : questionSubjects) {
        // Ids rise with the stored order, with gaps where questions were deleted.
        id += random.chance(5) ? random.between(2, 6) : 1;
        const int subject = subjects[static_cast<std::size_t>(subjectIndex)].id;
        // Draws from questions already written, so a link leads to an existing one; the first
        // question, with none before it, links to itself.
        const auto link = written.empty() ? std::pair{subject, id} : random.pick(written);
        text.startQuestion();
        const std::string title = text.title();
        const std::string question = text.questionText();
        const std::string answer = text.answer(shape.answerBytes, link.first, link.second);
        sqlite3_bind_int(stmt, 1, id);
        sqlite3_bind_int(stmt, 2, subject);
        sqlite3_bind_text(stmt, 3, title.data(), static_cast<int>(title.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 4, question.data(), static_cast<int>(question.size()),
                          SQLITE_STATIC);
        sqlite3_bind_text(stmt, 5, answer.data(), static_cast<int>(answer.size()), SQLITE_STATIC);
        check(sqlite3_step(stmt), db.get(), "Cannot write a question");
        sqlite3_reset(stmt);
        written.emplace_back(subject, id);
    }
    // An open statement would keep the connection from closing.
    sqlite3_finalize(stmt);
    exec(db.get(),
         "CREATE INDEX subjects_id ON subjects (id);"
         "CREATE INDEX subjects_parent ON subjects (parent_id);"
         "CREATE INDEX questions_id ON questions (id);"
         "CREATE INDEX questions_subject ON questions (subject_id);"
         "COMMIT;");
    db.reset();

    // The names on the right must match the file, tables and columns created above.
    std::ofstream settings(folder / "settings.ini", std::ios::binary | std::ios::trunc);
    settings << "[Database_info]\n"
                "db_name=large.sqlite\n"
                "tbl_subjects=subjects\n"
                "tbl_questions=questions\n"
                "\n"
                "[tbl_subjects]\n"
                "id=id\n"
                "parent_id=parent_id\n"
                "title=title\n"
                "priority=priority\n"
                "\n"
                "[tbl_questions]\n"
                "id=id\n"
                "subject_id=subject_id\n"
                "title=title\n"
                "question=question\n"
                "answer=answer\n";
    if (!settings) throw std::runtime_error("Cannot write " + (folder / "settings.ini").string());

    return {subjects[static_cast<std::size_t>(bigIndex)].id, subjects[scopedTop].id};
}

}  // namespace zarvel::bench
