#pragma once

#include "time_zone.h"

namespace tramor::platform {

using common::queryDaylightInEffect;
using common::systemTimeZoneHours;

}  // namespace tramor::platform
