#include "server/edition.h"

#include "app/db/query.h"
#include "app/engine/reader.h"

namespace zarvel::server {

Edition::Edition(std::shared_ptr<engine::Reader> reader, std::string stamp, bool useIndex,
                 const Options& options)
    : reader_(std::move(reader)),
      renderer_(*reader_, options.connections, options.paths, useIndex),
      results_(options.resultCacheBytes),
      tag_(renderer_.tag()),
      menuScript_(std::make_shared<Asset>(
          makeAsset("text/javascript; charset=utf-8", renderer_.menuScript(), true))),
      stamp_(std::move(stamp)) {
    db::Query q(reader_->database());
    q.setSql("Select count(*) as n from " + reader_->schema().questionsTable);
    q.open();
    questionCount_ = q.fieldAsInteger("n");
}

}  // namespace zarvel::server
