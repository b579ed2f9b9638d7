#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/utf8.h"
#include "app/db/query.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sample_collection.h"

namespace zarvel::search {
namespace {

namespace fs = std::filesystem;

// The sample read by two readers, one with its search index and one without: whatever the
// address or phrase, both must show the same pages, or fail alike.
class TwoReaders {
public:
    TwoReaders() : data_(testing::copySample(tmp_.path())) {
        {
            const auto first = open("indexed");
            first->searchIndexFile().build({});
        }
        indexed_ = open("indexed");
        scan_ = open("scan");
        for (engine::Reader* r : {indexed_.get(), scan_.get()}) {
            r->activate();
            r->showBaseContent();
        }
    }
    engine::Reader& indexed() { return *indexed_; }
    engine::Reader& scan() { return *scan_; }

private:
    std::unique_ptr<engine::Reader> open(const char* cache) {
        engine::Reader::Options options;
        options.dataFolder = data_;
        options.cacheFolder = tmp_.path() / cache;
        options.startPageFolder = tmp_.path() / "pages";  // the same pages, the same links
        options.buildSearchIndex = false;                 // the index is built once, beforehand
        return std::make_unique<engine::Reader>(options);
    }

    testing::TempFolder tmp_;
    fs::path data_;
    std::unique_ptr<engine::Reader> indexed_;
    std::unique_ptr<engine::Reader> scan_;
};

struct Case {
    std::string address;
    std::string phrase;
    bool exact = false;
    std::int32_t scope = -1;
};

// What a reader made of a case: the two cells after the fill and after the search, or the
// failure's text.
std::string outcome(engine::Reader& reader, const Case& c) {
    std::string out;
    try {
        browser::MemoryDocument page = testing::shownPage(reader, c.address);
        const content::SearchBox box{c.phrase, c.exact};
        reader.fillAfterLoad(page, box);
        out += page.innerHtml("page_content") + "\x1e" + page.innerHtml("google") + "\x1e";
        if (!c.phrase.empty()) {
            out += reader.search(page, box, c.scope) ? "searched\x1e" : "short\x1e";
            out += page.innerHtml("page_content") + "\x1e" + page.innerHtml("google");
        }
    } catch (const std::exception& e) {
        out += std::string("failed: ") + e.what();
    }
    return out;
}

class Cases {
public:
    explicit Cases(engine::Reader& reader) {
        db::Query q(reader.database());
        q.setSql("Select qid, qtitle, qtext from qa");
        q.open();
        for (; !q.eof(); q.next()) {
            questions_.push_back(q.fieldAsText("qid"));
            texts_.push_back(q.fieldAsText("qtitle"));
            texts_.push_back(q.fieldAsText("qtext"));
        }
        for (const testing::SampleSubject& s : testing::sampleSubjectRows()) {
            subjects_.push_back(std::to_string(s.id));
            if (s.parent == 0) topLevel_.push_back(s.id);
        }
    }

    Case next() {
        Case c;
        c.address = "?id=" + pick({pick(subjects_), pick(subjects_), "0", "-1", number(),
                                   "99999999999", "abc", "", " 7", "+12", "1e3"});
        if (chance(2)) c.address += "?page=" + pick({"1", "2", "3", "0", "-3", number(), "x"});
        if (chance(3))
            c.address += "?showId=" + pick({pick(questions_), pick(questions_), number()});
        if (chance(4)) c.address += "?backPage=" + pick({"1", "2", number()});
        if (chance(8)) c.address += pick({"#top", "?id=2", "?", "??id=3"});
        if (chance(4)) return c;  // no search
        c.phrase = chance(2) ? pieceOf(pick(texts_)) : randomText();
        c.exact = chance(3);
        c.scope = chance(2) ? -1 : chance(4) ? int(random_() % 500) : pickTop();
        return c;
    }

private:
    bool chance(unsigned oneIn) { return random_() % oneIn == 0; }
    std::string pick(const std::vector<std::string>& from) { return from[random_() % from.size()]; }
    std::int32_t pickTop() { return topLevel_[random_() % topLevel_.size()]; }
    std::string number() { return std::to_string(std::int32_t(random_() % 3000) - 100); }

    // A few characters from a question's text, cut at character boundaries.
    std::string pieceOf(const std::string& text) {
        std::vector<std::size_t> starts;
        for (std::size_t pos = 0; pos < text.size();) {
            starts.push_back(pos);
            text::nextCodePoint(text, pos);
        }
        starts.push_back(text.size());
        if (starts.size() < 2) return text;
        const std::size_t from = random_() % (starts.size() - 1);
        const std::size_t length = 1 + random_() % 8;
        const std::size_t to = std::min(starts.size() - 1, from + length);
        return text.substr(starts[from], starts[to] - starts[from]);
    }

    std::string randomText() {
        static const std::vector<std::string> alphabet = {
            "ک", "ك", "ی", "ي", "ى", "ا", "ب", "پ", "ت", "ن", "م", "و", "ر", "ه", "\u200c", "a",
            "P", "y", "t", "h", "o", "n", "0", "5", "%", "_", "\"", "'", "<", ">", "&", ";", " ",
            " ", "\t", "«", "؟", "\\", "*", "(", ")", "😀", "\xEF\xBF\xBF",
            // what the full rule folds or ignores
            "\u064E", "\u0650", "\u0670", "\u0640", "\u200D", "ة", "ۀ", "أ", "إ", "ؤ", "ئ", "آ",
            "۱", "١", "1", "\u200c "};
        std::string out;
        const std::size_t length = random_() % 9;
        for (std::size_t i = 0; i < length; ++i) out += pick(alphabet);
        return out;
    }

    std::mt19937_64 random_{0x7A617276656C3130ULL};
    std::vector<std::string> subjects_;
    std::vector<std::int32_t> topLevel_;
    std::vector<std::string> questions_;
    std::vector<std::string> texts_;
};

TEST(FuzzTable, IndexAndScanShowTheSamePagesForAddressesAndPhrases) {
    TwoReaders readers;
    ASSERT_NE(readers.indexed().database().searchIndex(), nullptr);
    ASSERT_EQ(readers.scan().database().searchIndex(), nullptr);
    Cases cases(readers.scan());
    int searched = 0;
    int failed = 0;
    for (int i = 0; i < 1000; ++i) {
        const Case c = cases.next();
        const std::string scan = outcome(readers.scan(), c);
        const std::string indexed = outcome(readers.indexed(), c);
        ASSERT_EQ(indexed, scan) << "case " << i << ": address \"" << c.address << "\" phrase \""
                                 << c.phrase << "\" exact " << c.exact << " scope " << c.scope;
        if (scan.find("searched\x1e") != std::string::npos) ++searched;
        if (scan.starts_with("failed: ")) ++failed;
    }
    // The table reaches both the searches and the addresses that cannot be shown.
    EXPECT_GT(searched, 300);
    EXPECT_GT(failed, 50);
}

}  // namespace
}  // namespace zarvel::search
