#include "snapshot_cache.h"

#include "failure.h"

namespace zarvel::db {}  // namespace zarvel::db
