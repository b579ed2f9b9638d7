#include "server/live_collection.h"

#include <algorithm>
#include <malloc.h>

#include "app/core/messages.h"
#include "app/db/cache_key.h"
#include "app/db/damage_report.h"
#include "page/start_page.h"

namespace zarvel::server {

namespace fs = std::filesystem;

namespace {

void say(const std::string& what) {
    messages::error(what);
}

}  // namespace

std::string collectionStamp(const fs::path& file) {
    return db::fileStamp(file) + "|" + db::fileStamp(file.string() + "-wal");
}

LiveCollection::LiveCollection(Options options) : options_(std::move(options)) {
    options_.reader.buildSearchIndex = false;
    auto reader = std::make_shared<engine::Reader>(options_.reader);
    sourceFile_ = reader->database().sourceFile();
    dataFolder_ = reader->state().dataFolder;
    // Before the index, the menu page and the scopes read the file: a change from then on
    // is seen. (Later readings take it before the reader opens the file.)
    std::string stamp = stampNow();
    buildIndex(*reader, options_.indexProgress);
    reader->activate();
    current_ = makeEdition(std::move(reader), std::move(stamp), true);
    watcher_ = std::thread([this] { watch(); });
}

LiveCollection::~LiveCollection() {
    {
        const std::lock_guard lock(wakeMutex_);
        stopping_ = true;
    }
    cancel_.store(true);
    wake_.notify_all();
    watcher_.join();
}

std::string LiveCollection::stampNow() const {
    return collectionStamp(sourceFile_);
}

std::shared_ptr<Edition> LiveCollection::current() const {
    const std::lock_guard lock(currentMutex_);
    return current_;
}

std::shared_ptr<const Asset> LiveCollection::menuScript(std::string_view path) const {
    const std::lock_guard lock(currentMutex_);
    if (path == current_->renderer().menuScriptPath()) return current_->menuScript();
    if (path == retiredScriptPath_) return retiredScript_;
    return nullptr;
}

void LiveCollection::publish(std::shared_ptr<Edition> edition) {
    std::shared_ptr<Edition> old;
    const std::lock_guard lock(currentMutex_);
    old = std::exchange(current_, std::move(edition));
    if (old->renderer().menuScriptPath() != current_->renderer().menuScriptPath()) {
        retiredScriptPath_ = old->renderer().menuScriptPath();
        retiredScript_ = old->menuScript();
    }
    if (damaged_ == old) {
        damaged_.reset();
        answers_ = true;
    }
}

std::shared_ptr<Edition> LiveCollection::makeEdition(std::shared_ptr<engine::Reader> reader,
                                                     std::string stamp, bool useIndex) {
    return std::make_shared<Edition>(std::move(reader), std::move(stamp), useIndex,
                                     options_.edition);
}

void LiveCollection::buildIndex(const engine::Reader& reader, const db::IndexProgress& progress) {
    // Half the cores, so that the pages go on being served meanwhile.
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency() / 2);
    try {
        reader.searchIndexFile().build(progress, &cancel_, threads);
    } catch (const Failure& e) {
        if (cancel_.load()) throw;
        say("no search index (every search reads the whole text): " + std::string(e.what()));
    }
}

std::shared_ptr<Edition> LiveCollection::readAgain(std::string stamp, bool changed) {
    auto reader = std::make_shared<engine::Reader>(options_.reader);
    buildIndex(*reader, {});
    const std::lock_guard lock(making_);
    // The menu page follows the subject tree as it stands now.
    if (changed) {
        page::writeMenuPage(reader->database(), reader->schema(), reader->state().paths(),
                            reader->state().pages());
    }
    reader->activate();
    return makeEdition(std::move(reader), std::move(stamp), true);
}

LiveCollection::Recovery LiveCollection::afterDamage(const std::shared_ptr<Edition>& edition,
                                                     std::string_view message) {
    const std::lock_guard lock(making_);
    if (std::shared_ptr<Edition> now = current(); now != edition) return {now, false};
    if (damaged_ == edition) return {nullptr, damagedRebuilding_};

    const PageRenderer& r = edition->renderer();
    const db::Damage damage =
        db::findDamage({r.engineFile(), r.sourceFile(), r.indexFile(), r.cacheCopy()}, message);
    Want want = Want::Nothing;
    Recovery recovery;
    if (damage.file == db::DamagedFile::Index) {
        // Searches scan until the index is whole again.
        say(damage.message + "; searches read the whole text while it is built again");
        recovery.edition = makeEdition(edition->reader(), edition->stamp(), false);
        publish(recovery.edition);
        want = Want::Index;
    } else {
        damaged_ = edition;
        answers_ = false;
        damagedRebuilding_ = damage.file == db::DamagedFile::Copy;
        recovery.rebuilding = damagedRebuilding_;
        if (damagedRebuilding_) {
            say(damage.message + "; the server reads the Access database again now");
            want = Want::Whole;
        } else {
            say(damage.message + "; its pages cannot be shown until it is replaced");
        }
    }
    if (want != Want::Nothing) {
        {
            const std::lock_guard wakeLock(wakeMutex_);
            wanted_ = want;
        }
        wake_.notify_all();
    }
    return recovery;
}

void LiveCollection::watch() {
    std::unique_lock lock(wakeMutex_);
    while (!stopping_) {
        wake_.wait_for(lock, options_.checkEvery,
                       [this] { return stopping_ || wanted_ != Want::Nothing; });
        if (stopping_) break;
        const Want want = std::exchange(wanted_, Want::Nothing);
        const std::string failed = failedStamp_;
        lock.unlock();
        // The connections at rest drop their caches, and what the threads freed goes back to
        // the system, also while they stay busy: a server at rest keeps little.
        current()->renderer().releaseMemory();
        malloc_trim(0);

        std::string failure;
        const std::string stamp = stampNow();
        try {
            const std::shared_ptr<Edition> now = current();
            if (want == Want::Index && stamp == now->stamp()) {
                buildIndex(*now->reader(), {});
                const std::lock_guard making(making_);
                if (current() == now && now->reader()->searchIndexFile().current()) {
                    publish(makeEdition(now->reader(), now->stamp(), true));
                    say("the search index is whole again");
                }
            } else if (want != Want::Nothing || (stamp != now->stamp() && stamp != failed)) {
                const bool changed = stamp != now->stamp();
                if (changed) say("the collection " + sourceFile_.string() + " has changed");
                std::shared_ptr<Edition> next = readAgain(stamp, changed);
                const std::lock_guard making(making_);
                publish(std::move(next));
                say("serving the collection as it stands now");
            }
        } catch (const std::exception& e) {
            if (!cancel_.load()) {
                failure = stamp;
                say("cannot read the collection again (the last pages stay): " +
                    std::string(e.what()));
            }
        }
        lock.lock();
        if (!failure.empty()) failedStamp_ = failure;
    }
}

}  // namespace zarvel::server
