#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tramor::tiles {

// Times are seconds since 1970-01-01 UTC.
using UnixSeconds = std::int64_t;

// A tile is kept fresh at least this long, whatever its server says: the
// OpenStreetMap tile policy asks clients not to fetch a tile again sooner.
constexpr UnixSeconds kFreshnessFloor = 7 * 24 * 3600;

// The caching headers of a tile server's answer, as they came (empty when absent).
struct CachingHeaders {
    std::string cacheControl;
    std::string expires;
    std::string date;
};

// Until when a tile fetched at `now` is fresh: by Cache-Control max-age, else
// by Expires (counted from the answer's Date, so that a wrong clock on either
// side does not matter), and never sooner than `now` + kFreshnessFloor.
UnixSeconds freshUntil(UnixSeconds now, const CachingHeaders& headers);

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"); nothing when it is not one.
std::optional<UnixSeconds> parseHttpDate(std::string_view text);

}  // namespace tramor::tiles
