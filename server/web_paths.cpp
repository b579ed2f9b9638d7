#include "server/web_paths.h"

namespace zarvel::server {

WebPaths::WebPaths(std::string_view base) : base_(base) {
    if (!base_.starts_with('/')) base_.insert(base_.begin(), '/');
    if (!base_.ends_with('/')) base_.push_back('/');
}

std::string WebPaths::url(std::string_view path) const {
    if (path.starts_with('/')) path.remove_prefix(1);
    std::string out = base_;
    out += path;
    return out;
}

}  // namespace zarvel::server
