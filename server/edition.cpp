#include "server/edition.h"

#include "app/engine/reader.h"
#include "server/content_policy.h"

namespace zarvel::server {

Edition::Edition(std::shared_ptr<engine::Reader> reader, std::string stamp, bool useIndex,
                 const Options& options)
    : reader_(std::move(reader)),
      renderer_(*reader_, options.connections, options.paths, useIndex),
      results_(options.resultCacheBytes),
      tag_("\"p" + renderer_.collectionKey() + "\""),
      policy_(contentSecurityPolicy(renderer_.fixedParts())),
      stamp_(std::move(stamp)) {}

}  // namespace zarvel::server
