#pragma once

namespace tramor::platform {

// The system's offset from UTC in whole hours (daylight saving included),
// truncated toward zero: +5:30 gives 5, -3:30 gives -3.
int systemTimeZoneHours();

}  // namespace tramor::platform
