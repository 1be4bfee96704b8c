#include "platform/memory_reuse.h"

#include <malloc.h>

namespace tramor::platform {

void keepFreedMemoryForReuse() {
    // Up to this much free memory at the top of the heap is kept.
    constexpr int kKeptBytes = 64 << 20;
    mallopt(M_TRIM_THRESHOLD, kKeptBytes);
}

}  // namespace tramor::platform
