#include "server/content_policy.h"

namespace zarvel::server {

std::string contentSecurityPolicy() {
    return "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
           "img-src 'self'; font-src 'self'; connect-src 'self'; form-action 'self'; "
           "base-uri 'none'; frame-ancestors 'none'";
}

}  // namespace zarvel::server
