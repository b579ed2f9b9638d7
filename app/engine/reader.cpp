#include "app/engine/reader.h"

#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/ini_file.h"
#include "app/core/messages.h"
#include "app/core/shared_files.h"
#include "app/core/text_rules.h"
#include "app/db/damage_report.h"
#include "app/db/schema_check.h"
#include "app/db/sqlite_handle.h"
#include "browser/fill_cycle.h"
#include "browser/history.h"
#include "content/page_document.h"
#include "content/page_title.h"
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
        throw db::reportDamage(db, e.what());
    }
}

}  // namespace

Reader::Reader(const Options& options) {
    std::error_code ec;
    if (!fs::is_directory(options.dataFolder, ec)) {
        throw Failure("The data folder " + options.dataFolder.string() + " does not exist",
                      Failure::Kind::NotACollection);
    }
    const fs::path pages = options.startPageFolder.empty() ? startPageFolder(options.dataFolder)
                                                           : options.startPageFolder;
    makePrivateFolder(pages);
    setFixedPaths(state_, options.dataFolder, pages);

    const fs::path settingsFile = fs::path(state_.dataFolder) / "settings.ini";
    if (!fs::exists(settingsFile, ec)) {
        throw Failure("The settings file " + settingsFile.string() + " is missing",
                      Failure::Kind::Settings);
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

    firstFilled_ = options.firstFilled;

    indexFile_ = std::make_unique<db::SearchIndexFile>(
        db_->engineFile(), cache, db::searchColumnsOf(schema_), db_->isCacheCopy());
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
        messages::error("searching without an index: " + indexBuild_->failure());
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

std::string Reader::collectionName() const {
    if (!settings_.title.empty()) return settings_.title;
    fs::path folder = fs::path(state_.dataFolder).parent_path();
    if (folder.filename() == "data" && folder.has_parent_path()) folder = folder.parent_path();
    return folder.filename().string();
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

void Reader::insertHtml(content::PageDocument& document, const content::SearchBox& box) {
    namingDamage(*db_, [&] { fill(document, box); });
}

void Reader::fill(content::PageDocument& document, const content::SearchBox& box) {
    adoptSearchIndex();
    browser::FillEnd end;
    end.pageStillShown = [this, load = loads_] { return load == loads_; };
    end.recorded = [this, &document, phrase = std::string(text::trim(box.text))] {
        // A results page says what was searched; its address is the page it replaced, or one
        // of id -1.
        pageTitle_ = namingDamage(*db_, [&] {
            return content::pageTitle(*db_, schema_, state_, document.address(),
                                      state_.currentId == -1 ? &phrase : nullptr);
        });
        if (eachFill_) eachFill_();
        if (!firstFilled_) return;
        const std::function<void()> once = std::move(firstFilled_);
        firstFilled_ = nullptr;
        once();
    };
    browser::insertHtml(state_, *builder_, box, settings_, document, std::move(end));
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

void Reader::loadStarted() {
    ++loads_;
}

std::string Reader::returnAfterBadLink() {
    if (std::optional<std::string> entry = browser::historyReturn(state_)) return *entry;
    return startPageAddress();
}

}  // namespace zarvel::engine
