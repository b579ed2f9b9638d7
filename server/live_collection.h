#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "app/db/search_index/index_build.h"
#include "app/engine/reader.h"
#include "server/edition.h"

namespace zarvel::server {

// A collection kept current while it is served. It makes the first edition at once (the
// Access file's copy, the search index, the menu page), then looks at the collection's stamp
// every few seconds: when the file has changed, a new edition is made aside, its index and
// menu page built again, and takes the place of the old one once whole; readers get the old
// pages until then. A damaged search index is dropped at once for an edition that scans, and
// built again aside the same way.
class LiveCollection {
public:
    struct Options {
        engine::Reader::Options reader;  // its buildSearchIndex is not used
        Edition::Options edition;
        db::IndexProgress indexProgress;  // of the first edition's index, while starting
        std::chrono::milliseconds checkEvery{5000};
    };

    explicit LiveCollection(Options options);
    ~LiveCollection();
    LiveCollection(const LiveCollection&) = delete;
    LiveCollection& operator=(const LiveCollection&) = delete;

    // The edition to answer with now. From any thread.
    std::shared_ptr<Edition> current() const;

    // What to answer with after a request of `edition` found a file damaged (`message`, the
    // engine's words): an edition to try again (one that scans, when the index was damaged),
    // or none, with the reason and whether the collection is being read again meanwhile (a
    // damaged copy of an Access file) or not (the user's own file is damaged).
    struct Recovery {
        std::shared_ptr<Edition> edition;
        bool rebuilding = false;
    };
    Recovery afterDamage(const std::shared_ptr<Edition>& edition, std::string_view message);

    // The menu's script at this path: the current edition's, or the one's it replaced (a page
    // of which may still ask for it); null for another path.
    std::shared_ptr<const Asset> menuScript(std::string_view path) const;

    // Whether the current edition can answer its pages: not while a damaged copy is read again,
    // nor while the collection's own file is damaged, until it is replaced. From any thread.
    bool answers() const { return answers_; }

    // The data folder, as the first reader found it.
    const std::string& dataFolder() const { return dataFolder_; }

private:
    enum class Want { Nothing, Index, Whole };

    std::shared_ptr<Edition> makeEdition(std::shared_ptr<engine::Reader> reader, std::string stamp,
                                         bool useIndex);
    // The collection read again from its files, with its index built when it is not current.
    std::shared_ptr<Edition> readAgain(std::string stamp, bool changed);
    void buildIndex(const engine::Reader& reader, const db::IndexProgress& progress);
    void publish(std::shared_ptr<Edition> edition);
    void watch();
    std::string stampNow() const;

    Options options_;
    std::string dataFolder_;
    std::filesystem::path sourceFile_;

    mutable std::mutex currentMutex_;
    std::shared_ptr<Edition> current_;
    std::string retiredScriptPath_;
    std::shared_ptr<const Asset> retiredScript_;

    // Held while an edition is made or a damage looked into: both use the editions' readers.
    std::mutex making_;
    std::shared_ptr<Edition> damaged_;  // an edition that cannot answer, until replaced
    bool damagedRebuilding_ = false;
    std::atomic<bool> answers_{true};  // damaged_ is not the current edition

    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    Want wanted_ = Want::Nothing;
    std::string failedStamp_;  // a stamp whose reading failed: not tried again
    std::atomic<bool> cancel_{false};
    std::thread watcher_;
};

// The stamp of a collection's file as the watch compares it: the file's and its write-ahead
// log's (size, modification time, inode, change time).
std::string collectionStamp(const std::filesystem::path& file);

}  // namespace zarvel::server
