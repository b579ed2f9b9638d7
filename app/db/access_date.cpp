#include "app/db/access_date.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zarvel::db {

std::string dateText(double days) {
    char buf[40];
    if (std::isfinite(days) && days > -657435.0 && days < 2958466.0) {
        auto day = static_cast<std::int64_t>(days);
        auto seconds =
            static_cast<std::int64_t>(std::llround(std::fabs(days - double(day)) * 86400.0));
        if (seconds >= 86400) {
            seconds -= 86400;
            ++day;
        }
        constexpr std::int64_t kUnixEpoch = 25569;  // 1970-01-01
        const std::chrono::year_month_day date{
            std::chrono::sys_days{std::chrono::days{day - kUnixEpoch}}};
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", int(date.year()),
                      unsigned(date.month()), unsigned(date.day()), int(seconds / 3600),
                      int(seconds / 60 % 60), int(seconds % 60));
        return buf;
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, days);
    return std::string(buf, r.ptr);
}

}  // namespace zarvel::db
