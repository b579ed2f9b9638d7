#include "app/engine/reader.h"

#include <cstdint>
#include <ctime>
#include <fstream>
#include <limits>
#include <type_traits>

#include "app/core/atomic_file.h"
#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/ini_file.h"
#include "app/core/messages.h"
#include "app/core/shared_files.h"
#include "app/core/text_rules.h"
#include "app/db/damage_report.h"
#include "app/db/page_checks.h"
#include "app/db/schema_check.h"
#include "app/db/sqlite_handle.h"
#include "browser/fill_cycle.h"
#include "browser/history.h"
#include "content/page_address.h"
#include "content/page_document.h"
#include "content/page_title.h"
#include "search/search_command.h"

namespace zarvel::engine {

namespace fs = std::filesystem;

namespace {

// The history keeps the latest pages read, up to so many.
constexpr std::size_t kHistoryEntries = 1000;

// The failure that remains: a damaged file is named, of the kind damaged or damaged cache, and
// removed when it is one of the cache's, so that the next start builds it again.
Failure remaining(const db::Database& db, const db::SqliteFailure& failure) {
    if (dynamic_cast<const db::DamagedDatabase*>(&failure) != nullptr)
        return db::reportDamage(db, failure.what());
    return failure;
}

}  // namespace

// Runs a step that reads the database. A failure that comes from a cache file is the cache's,
// never the reader's: the file is put aside and the step runs again from the collection (the
// scan, without the search index; the Access file read again, for its copy). A file that the
// page checks found damaged is removed at once; when a failure is not traced to a file, the
// index is tried without and removed if the step then succeeds, and the copy of an Access file
// (unless this run made it) is read again, once a run at most, and called damaged only if the
// step then succeeds. What still fails is named.
template <class Step>
decltype(auto) Reader::answering(Step&& step) {
    const ViewerState before = state_;
    for (;;) {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Step&>>) {
                step();
                stepSucceeded();
                return;
            } else {
                auto result = step();
                stepSucceeded();
                return result;
            }
        } catch (const db::SqliteFailure& e) {
            state_ = before;
            if (setCacheAside(e)) continue;
            Failure failure = remaining(*db_, e);
            stepFailedAgain();
            throw failure;
        }
    }
}

bool Reader::setCacheAside(const db::SqliteFailure& failure) {
    if (!db::isAboutContents(failure)) return false;
    const bool copy = db_->isCacheCopy();
    const fs::path index = db_->searchIndexFile();
    if (copy && db::pageDamageFound(db_->engineFile())) {
        if (copyReadAgain_) return false;
        readCopyAgain(failure.what(), true);
        return true;
    }
    if (!index.empty() && db::pageDamageFound(index)) {
        db_->detachSearchIndex();
        db::dropDamagedIndex(index, failure.what());
        return true;
    }
    if (const db::SearchIndexLayout* layout = db_->searchIndex(); layout != nullptr) {
        suspect_ = Suspect{index, *layout, failure.what()};
        db_->detachSearchIndex();
        return true;
    }
    return copy && suspectCopy(failure.what());
}

bool Reader::suspectCopy(std::string_view why) {
    // A copy made in this run, every page of it checked since, is what the Access file holds.
    if (copyReadAgain_ || db_->snapshotRebuilt()) return false;
    readCopyAgain(why, false);
    return true;
}

void Reader::stepSucceeded() {
    if (copySuspect_) {
        // It answered from the copy read again: the old one was damaged.
        db::noteDamagedCopy(db_->engineFile(), db_->sourceFile(), *copySuspect_);
        copySuspect_.reset();
    }
    if (!suspect_) return;
    // It answered without the index: the failure was the index's.
    const Suspect s = std::move(*suspect_);
    suspect_.reset();
    db::dropDamagedIndex(s.file, s.failure);
}

void Reader::stepFailedAgain() {
    copySuspect_.reset();  // the same failure on a new copy: not the copy's
    if (!suspect_) return;
    // Not the index's after all.
    Suspect s = std::move(*suspect_);
    suspect_.reset();
    std::error_code ec;
    if (fs::exists(s.file, ec)) attachSearchIndex(std::move(s.layout));
}

void Reader::readCopyAgain(std::string_view why, bool found) {
    copyReadAgain_ = true;
    // The index was made from this copy: stale once it is read again, built again if asked.
    suspect_.reset();
    indexBuild_.reset();
    const fs::path copy = db_->engineFile();
    const fs::path access = db_->sourceFile();
    builder_.reset();
    db_.reset();
    if (found) {
        db::dropDamagedCopy(copy, access, why);
    } else {
        db::removeSuspectCopy(copy);
        copySuspect_ = std::string(why);
    }
    openDatabase();
    openSearchIndex();
}

Reader::Reader(const Options& options) {
    std::error_code ec;
    if (!fs::is_directory(options.dataFolder, ec)) {
        throw Failure("The data folder " + options.dataFolder.string() + " does not exist",
                      Failure::Kind::NotACollection);
    }
    fs::path pages = options.startPageFolder;
    if (pages.empty()) {
        // The folder of every data folder's start page is as private as the pages in it.
        pages = startPageFolder(options.dataFolder);
        pages = privateFolderOrTemporary(pages.parent_path(), "pages") / pages.filename();
    }
    makePrivateFolder(pages);
    setFixedPaths(state_.paths(), options.dataFolder, pages);

    const fs::path settingsFile = fs::path(state_.dataFolder) / "settings.ini";
    if (!fs::exists(settingsFile, ec)) {
        throw Failure("The settings file " + settingsFile.string() + " is missing",
                      Failure::Kind::Settings);
    }
    const IniFile ini = IniFile::load(settingsFile);
    schema_ = readSchema(ini);
    settings_ = readReaderSettings(ini);
    searchChoices_ = zarvel::searchChoices(settings_, options.choices);
    checkSchemaNames(schema_);

    const fs::path cache = privateFolderOrTemporary(
        options.cacheFolder.empty() ? userCacheFolder() : options.cacheFolder, "cache");
    const fs::path data = fs::path(state_.dataFolder).parent_path();
    state_.dataDir =
        addressForm(pageFilesFolder(data, options.sharedFolder, pages / "files")) + "/";
    state_.menuPagePath = menuPageFile(data, options.sharedFolder, cache).string();
    dbOptions_ = db::optionsFor(schema_, cache, options.progress);
    dbOptions_.jet3CodePage = settings_.jet3CodePage;
    dbOptions_.folding = searchChoices_.folding;
    buildSearchIndex_ = options.buildSearchIndex;
    indexWhenSearched_ = options.searchIndexWhenSearched;
    openDatabase();
    checkSchema();

    firstFilled_ = options.firstFilled;
    openSearchIndex();
    firstPage_ = options.firstPage;
    if (options.keptPagesFolder) openKeptPages(*options.keptPagesFolder);
}

void Reader::openKeptPages(const fs::path& folder) {
    // The reader goes on without them rather than not at all.
    try {
        makePrivateFolder(folder);
        favourites_ = std::make_unique<KeptPages>(folder / "favourites",
                                                  std::numeric_limits<std::size_t>::max());
        history_ = std::make_unique<KeptPages>(folder / "history", kHistoryEntries);
    } catch (const Failure& f) {
        messages::error(std::string("no favourites or history in this run: ") + f.what());
        favourites_.reset();
        history_.reset();
    }
    views_.favourites = favourites_.get();
    views_.history = history_.get();
    keptFolder_ = folder;
    lastPageFile_ = folder / "last-page";
    std::error_code ec;
    if (!fs::exists(*lastPageFile_, ec)) return;
    std::ifstream in(*lastPageFile_, std::ios::binary);
    std::getline(in, lastPage_);
    if (!in || !content::isKeepableLastPage(lastPage_)) {
        messages::error(lastPageFile_->string() + " does not name a page; the start page opens");
        lastPage_.clear();
    }
}

void Reader::keepLastPage(const std::string& address) {
    if (!lastPageFile_) return;
    const std::size_t at = address.find('?');
    const std::string page = at == std::string::npos ? std::string() : address.substr(at);
    if (page == lastPage_ || !content::isKeepableLastPage(page)) return;
    try {
        writeFileAtomically(*lastPageFile_, page + "\n");
        lastPage_ = page;
    } catch (const Failure& f) {
        if (!historyFailed_) messages::error(f.what());
        historyFailed_ = true;
    }
}

std::string Reader::openingAddress() {
    const std::string start = showBaseContent();
    if (firstPage_) return start + *firstPage_;
    return start + lastPage_;
}

std::optional<bool> Reader::shownIsFavourite() const {
    if (!favourites_ || !shown_) return std::nullopt;
    return favourites_->contains(shown_->kind, shown_->id);
}

std::optional<bool> Reader::toggleFavourite() {
    const std::optional<bool> was = shownIsFavourite();
    if (!was) return std::nullopt;
    if (*was) {
        favourites_->remove(shown_->kind, shown_->id);
    } else {
        KeptPage page = *shown_;
        page.time = std::time(nullptr);
        favourites_->put(std::move(page));
    }
    return !*was;
}

void Reader::setKeepHistory(bool keep) {
    keepHistory_ = keep;
    views_.historyKept = keep;
}

std::string Reader::viewAddress(content::ReaderView view) const {
    return startPageAddress() + content::viewAddress(view);
}

void Reader::doViewAction(const content::PageParameters& parameters) {
    const content::ReaderView view = content::readerViewOf(parameters);
    KeptPages* list = view == content::ReaderView::Favourites ? favourites_.get()
                      : view == content::ReaderView::History  ? history_.get()
                                                              : nullptr;
    if (!list) return;
    const content::ViewAction action = content::viewActionOf(parameters);
    try {
        if (action.remove) list->remove(action.remove->kind, action.remove->id);
        if (action.clear && view == content::ReaderView::History) list->clear();
    } catch (const Failure& f) {
        messages::error(f.what());
    }
}

void Reader::keepShownPage(const content::PageParameters& parameters) {
    shown_ = answering([&] { return content::keptPageOf(*db_, schema_, parameters); });
    if (!shown_ || !history_ || !keepHistory_) return;
    KeptPage page = *shown_;
    page.time = std::time(nullptr);
    try {
        history_->put(std::move(page));
    } catch (const Failure& f) {
        // The page is read all the same; the history stays in memory for this run.
        if (!historyFailed_) messages::error(f.what());
        historyFailed_ = true;
    }
}

void Reader::checkSchema() {
    const auto check = [&] { db::checkSchemaAgainstDatabase(*db_, schema_); };
    try {
        answering(check);
    } catch (const Failure& f) {
        // A copy that lacks a table or column the settings name may be a damaged one.
        if (!db_->isCacheCopy() || !suspectCopy(f.what())) throw;
        try {
            answering(check);
        } catch (const Failure&) {
            copySuspect_.reset();
            throw;
        }
    }
}

void Reader::openDatabase() {
    db_ = db::Database::open(connectionString(schema_, state_.dataFolder), dbOptions_);
    builder_ =
        std::make_unique<content::ContentBuilder>(*db_, schema_, settings_, state_, state_.fill());
    builder_->setViews(&views_);
}

void Reader::openSearchIndex() {
    indexFile_ =
        std::make_unique<db::SearchIndexFile>(db_->engineFile(), dbOptions_.cacheFolder,
                                              db::searchColumnsOf(schema_), db_->isCacheCopy());
    indexLookedFor_ = false;
    if (!indexWhenSearched_) lookForSearchIndex();
}

void Reader::lookForSearchIndex() {
    indexLookedFor_ = true;
    if (std::optional<db::SearchIndexLayout> layout = indexFile_->current()) {
        attachSearchIndex(std::move(*layout));
    } else if (buildSearchIndex_) {
        indexBuild_ = std::make_unique<db::BackgroundIndexBuild>(*indexFile_);
    }
}

void Reader::attachSearchIndex(db::SearchIndexLayout layout) {
    try {
        db_->attachSearchIndex(indexFile_->file(), std::move(layout));
    } catch (const db::SqliteFailure& e) {
        // Searches go on without it.
        if (db::isAboutContents(e)) db::dropDamagedIndex(indexFile_->file(), e.what());
    }
}

void Reader::adoptSearchIndex() {
    if (!indexBuild_ || !indexBuild_->finished()) return;
    if (!indexBuild_->failure().empty()) {
        // Searches go on without it, only slower.
        messages::error("searching without an index: " + indexBuild_->failure());
    } else if (std::optional<db::SearchIndexLayout> layout = indexFile_->current()) {
        attachSearchIndex(std::move(*layout));
    }
    indexBuild_.reset();
}

bool Reader::buildSearchIndex(const db::IndexProgress& progress) {
    return answering([&] { return indexFile_->build(progress); });
}

std::vector<page::ScopeEntry> Reader::activate() {
    return answering([&] {
        std::vector<page::ScopeEntry> entries = page::scopeEntries(*db_, schema_);
        state_.currentPage = 1;
        state_.pageCount = 1;
        page::ensureMenuPage(*db_, schema_, state_.paths(), state_.pages());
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
    page::createBaseContent(state_.paths(), state_.pages());
    return startPageAddress();
}

std::string Reader::home() {
    state_.searchMode = false;
    state_.currentId = 0;
    return showBaseContent();
}

void Reader::insertHtml(content::PageDocument& document, const content::SearchBox& box) {
    answering([&] { fill(document, box); });
}

void Reader::fill(content::PageDocument& document, const content::SearchBox& box) {
    // A page of results searches for the box's phrase.
    if (!indexLookedFor_ && !text::trim(box.text).empty()) lookForSearchIndex();
    adoptSearchIndex();
    const content::PageParameters parameters = content::readPageParameters(document.address());
    const bool searching = state_.searchMode;
    if (!searching) doViewAction(parameters);
    views_.now = std::time(nullptr);
    browser::FillEnd end;
    end.pageStillShown = [this, load = loads_] { return load == loads_; };
    if (content::readerViewOf(parameters) != content::ReaderView::None)
        end.recordAs = content::withoutViewActions(parameters.address);
    end.recorded = [this, parameters, searching, phrase = std::string(text::trim(box.text))] {
        // A results page says what was searched; its address is the page it replaced, or one
        // of id -1.
        pageTitle_ = answering([&] {
            return content::pageTitle(*db_, schema_, state_.fill(), parameters,
                                      state_.currentId == -1 ? &phrase : nullptr);
        });
        const content::ReaderView view = content::readerViewOf(parameters);
        if (!searching && view != content::ReaderView::None) pageTitle_ = content::viewTitle(view);
        if (searching || state_.currentId == -1) {
            shown_.reset();
        } else {
            keepShownPage(parameters);
            keepLastPage(view == content::ReaderView::None
                             ? parameters.address
                             : content::withoutViewActions(parameters.address));
        }
        if (eachFill_) eachFill_();
        if (!firstFilled_) return;
        const std::function<void()> once = std::move(firstFilled_);
        firstFilled_ = nullptr;
        once();
    };
    browser::insertHtml(parameters, state_.search(), state_.fill(), state_.history(), *builder_,
                        box, settings_, document, std::move(end));
}

void Reader::fillAfterLoad(content::PageDocument& document, const content::SearchBox& box) {
    state_.breadcrumb.clear();
    insertHtml(document, box);
}

bool Reader::search(content::PageDocument& document, const content::SearchBox& box,
                    std::int32_t scopeId) {
    if (!search::isSearchablePhrase(box.text)) return false;
    answering([&] {
        if (!indexLookedFor_) lookForSearchIndex();
        const search::SearchFlag searching =
            search::startSearch(*db_, schema_, state_.fill(), state_.search(), document, scopeId);
        fill(document, box);
    });
    return true;
}

std::optional<std::string> Reader::back() {
    return browser::historyBack(state_.history());
}
std::optional<std::string> Reader::forward() {
    return browser::historyForward(state_.history());
}

void Reader::loadStarted() {
    ++loads_;
}

std::string Reader::returnAfterBadLink() {
    if (std::optional<std::string> entry = browser::historyReturn(state_.history())) return *entry;
    return startPageAddress();
}

}  // namespace zarvel::engine
