#include "app/engine/reader.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/ini_file.h"
#include "app/core/shared_files.h"
#include "app/db/damage_report.h"
#include "app/db/schema_check.h"
#include "app/db/sqlite_handle.h"
#include "browser/fill_cycle.h"
#include "browser/history.h"
#include "content/page_document.h"
#include "search/search_command.h"

namespace zarvel::engine {

namespace fs = std::filesystem;

namespace {

// Runs a step that reads the database; a file found damaged is named, and dropped when it is
// one of the cache's, so that the next start builds it again.
template <class Step>
decltype(auto) namingDamage(const db::Database& db, Step&& step) {
    try {
        return step();
    } catch (const db::DamagedDatabase& e) {
        throw Failure(db::reportDamage(db, e.what()));
    }
}

}  // namespace

Reader::Reader(const Options& options) {
    std::error_code ec;
    if (!fs::is_directory(options.dataFolder, ec)) {
        throw Failure("The data folder " + options.dataFolder.string() + " does not exist");
    }
    const fs::path pages = options.startPageFolder.empty() ? startPageFolder(options.dataFolder)
                                                           : options.startPageFolder;
    makePrivateFolder(pages);
    setFixedPaths(state_, options.dataFolder, pages);

    const fs::path settingsFile = fs::path(state_.dataFolder) / "settings.ini";
    if (!fs::exists(settingsFile, ec)) {
        throw Failure("The settings file " + settingsFile.string() + " is missing");
    }
    const IniFile ini = IniFile::load(settingsFile);
    schema_ = readSchema(ini);
    settings_ = readReaderSettings(ini);
    checkSchemaNames(schema_);

    const fs::path cache = options.cacheFolder.empty() ? userCacheFolder() : options.cacheFolder;
    const fs::path data = fs::path(state_.dataFolder).parent_path();
    state_.dataDir =
        addressForm(pageFilesFolder(data, options.sharedFolder, pages / "files")) + "/";
    state_.menuPagePath = menuPageFile(data, options.sharedFolder, cache).string();
    db::Database::Options dbOptions = db::optionsFor(schema_, cache, options.progress);
    dbOptions.jet3CodePage = settings_.jet3CodePage;
    db_ = db::Database::open(connectionString(schema_, state_.dataFolder), dbOptions);
    namingDamage(*db_, [&] { db::checkSchemaAgainstDatabase(*db_, schema_); });
    builder_ = std::make_unique<content::ContentBuilder>(*db_, schema_, settings_, state_);

    // ZARVEL_BENCH_FIRST_FILL: a file to make once the first page is filled, for the start-up
    // benchmark, which times the reader from its start to then.
    if (const char* mark = std::getenv("ZARVEL_BENCH_FIRST_FILL")) firstFillMark_ = mark;

    indexFile_ = std::make_unique<db::SearchIndexFile>(db_->engineFile(), cache,
                                                       db::searchColumnsOf(schema_));
    if (std::optional<db::SearchIndexLayout> layout = indexFile_->current()) {
        db_->attachSearchIndex(indexFile_->file(), std::move(*layout));
    } else if (options.buildSearchIndex) {
        indexBuild_ = std::make_unique<db::BackgroundIndexBuild>(*indexFile_);
    }
}

void Reader::adoptSearchIndex() {
    if (!indexBuild_ || !indexBuild_->finished()) return;
    if (!indexBuild_->failure().empty()) {
        // Searches go on without it, only slower.
        std::cerr << "zarvel: searching without an index: " << indexBuild_->failure() << "\n";
    } else if (std::optional<db::SearchIndexLayout> layout = indexFile_->current()) {
        db_->attachSearchIndex(indexFile_->file(), std::move(*layout));
    }
    indexBuild_.reset();
}

std::vector<page::ScopeEntry> Reader::activate() {
    return namingDamage(*db_, [&] {
        std::vector<page::ScopeEntry> entries = page::scopeEntries(*db_, schema_);
        state_.currentPage = 1;
        state_.pageCount = 1;
        page::ensureMenuPage(*db_, schema_, state_);
        return entries;
    });
}

std::string Reader::startPageAddress() const {
    return "file://" + state_.indexPath;
}

std::string Reader::showBaseContent() {
    page::createBaseContent(state_);
    return startPageAddress();
}

std::string Reader::home() {
    state_.searchMode = false;
    state_.currentId = 0;
    return showBaseContent();
}

namespace {

// The shown page, passed through; once the content of the first page is in, a file is made.
class FirstFillMark : public content::PageDocument {
public:
    FirstFillMark(content::PageDocument& page, std::string mark)
        : page_(page), mark_(std::move(mark)) {}
    std::string address() const override { return page_.address(); }
    void scrollToOrigin() override { page_.scrollToOrigin(); }
    void setInnerHtml(std::string_view id, std::string html, Done done) override {
        if (id != "page_content") {
            page_.setInnerHtml(id, std::move(html), std::move(done));
            return;
        }
        // The page may report back after the fill has returned: nothing of this object is kept.
        page_.setInnerHtml(id, std::move(html), [mark = mark_, done = std::move(done)](bool found) {
            if (done) done(found);
            std::ofstream made(mark);
        });
    }

private:
    content::PageDocument& page_;
    std::string mark_;
};

}  // namespace

void Reader::insertHtml(content::PageDocument& document, const content::SearchBox& box) {
    namingDamage(*db_, [&] { fill(document, box); });
}

void Reader::fill(content::PageDocument& document, const content::SearchBox& box) {
    adoptSearchIndex();
    if (firstFillMark_.empty()) {
        browser::insertHtml(state_, *builder_, box, settings_, document);
        return;
    }
    // The fill's own report back refers to the page it was given, so this one stays.
    marking_ = std::make_unique<FirstFillMark>(document, std::move(firstFillMark_));
    firstFillMark_.clear();
    browser::insertHtml(state_, *builder_, box, settings_, *marking_);
}

void Reader::fillAfterLoad(content::PageDocument& document, const content::SearchBox& box) {
    state_.breadcrumb.clear();
    insertHtml(document, box);
}

bool Reader::search(content::PageDocument& document, const content::SearchBox& box,
                    std::int32_t scopeId) {
    if (!search::isSearchablePhrase(box.text)) return false;
    namingDamage(*db_, [&] {
        search::runSearch(*db_, schema_, state_, document, scopeId, [&] { fill(document, box); });
    });
    return true;
}

std::optional<std::string> Reader::back() {
    return browser::historyBack(state_);
}
std::optional<std::string> Reader::forward() {
    return browser::historyForward(state_);
}

}  // namespace zarvel::engine
