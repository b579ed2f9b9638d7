#include "access_import.h"

#include "failure.h"

namespace zarvel::db {}  // namespace zarvel::db
