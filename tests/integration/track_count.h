#pragma once

#include "files/track_set.h"

namespace tramor::testing_support {

// The tracks a ".trk" file lists: its records up to the first without a name.
inline int listedTracks(const files::TrackSet& set) {
    int count = 0;
    while (count < static_cast<int>(set.infos.size()) && !set.infos[count].name.empty()) {
        ++count;
    }
    return count;
}

}  // namespace tramor::testing_support
