#pragma once

#include <string>

namespace zarvel::db {

// An Access date, days since 1899-12-30, as SQLite's date text to the nearest second. Before
// that day the whole part counts the days back and the fraction is still the time of day:
// -1.25 is 1899-12-29 06:00. A number outside the years 100 to 9999, which Access cannot hold,
// is kept as the number.
std::string dateText(double days);

}  // namespace zarvel::db
