#include "platform/memory_reuse.h"

#include <malloc.h>

namespace tramor::platform {

void keepFreedMemoryForReuse() {
    // Up to this much free memory at the top of the heap is kept.
    constexpr int kKeptBytes = 64 << 20;
    mallopt(M_TRIM_THRESHOLD, kKeptBytes);
    // Blocks up to the largest size allowed come from the heap too, so that
    // the track store's rows are not mapped afresh at every load.
    constexpr int kLargestHeapBlock = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
}

}  // namespace tramor::platform
