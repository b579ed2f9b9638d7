#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "server/asset_list.h"
#include "server/page_renderer.h"
#include "server/result_cache.h"

namespace zarvel::engine {
class Reader;
}

namespace zarvel::server {

// The collection as the server answers it at one time: the start page in parts with its pool
// of connections, the recent search pages, the pages' entity tag and the menu's script.
// Made whole before it answers anything and never changed after; a change of the collection
// or a damaged file gives a new one, which takes its place (see LiveCollection).
class Edition {
public:
    struct Options {
        std::size_t connections = 4;
        std::size_t resultCacheBytes = 4 << 20;
        WebPaths paths;  // where the pages' addresses begin
    };

    // An edition of `reader`'s collection (activated, its menu page written), which stood at
    // `stamp` when the reader opened it. Without `useIndex` every search scans.
    Edition(std::shared_ptr<engine::Reader> reader, std::string stamp, bool useIndex,
            const Options& options);

    PageRenderer& renderer() { return renderer_; }
    const PageRenderer& renderer() const { return renderer_; }
    ResultCache& results() { return results_; }
    const std::string& tag() const { return tag_; }
    // How many questions the collection holds.
    std::int64_t questionCount() const { return questionCount_; }
    // The menu's script, served at the renderer's menuScriptPath().
    const std::shared_ptr<const Asset>& menuScript() const { return menuScript_; }
    const std::string& stamp() const { return stamp_; }
    bool indexed() const { return renderer_.indexed(); }

    // The reader it was made from; only the one who makes editions touches it.
    const std::shared_ptr<engine::Reader>& reader() const { return reader_; }

private:
    std::shared_ptr<engine::Reader> reader_;
    PageRenderer renderer_;
    ResultCache results_;
    std::string tag_;
    std::int64_t questionCount_ = 0;
    std::shared_ptr<const Asset> menuScript_;
    std::string stamp_;
};

}  // namespace zarvel::server
