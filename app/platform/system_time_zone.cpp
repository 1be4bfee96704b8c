#include "platform/system_time_zone.h"

#include <ctime>

namespace tramor::platform {

int systemTimeZoneHours() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int>(local.tm_gmtoff / 3600);
}

}  // namespace tramor::platform
