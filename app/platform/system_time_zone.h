#pragma once

namespace tramor::platform {

// 1 when daylight saving time is in effect now, else 0.
int queryDaylightInEffect();

// The system's offset from UTC in whole hours: the standard offset truncated
// toward zero (+5:30 gives 5, -3:30 gives -3), plus the daylight shift in whole
// hours when daylight saving is in effect.
int systemTimeZoneHours();

}  // namespace tramor::platform
