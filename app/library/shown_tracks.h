#pragma once

#include <string_view>

#include "files/file_point_tracks.h"
#include "form/process_state.h"
#include "form/string_grid.h"
#include "library/library.h"
#include "tracks/track_workspace.h"

namespace tramor::library {

// How the source of every download kept from the serial link begins.
inline constexpr std::string_view kSerialLinkSource = "device over the serial port ";

// The source of the tracks a download from the device brought: the link they
// came over, and how finely that link carries positions.
TrackSource downloadSource(const form::ProcessState& process);

// Adds the tracks the store lists in `gridTrackName` in one import, their
// cells read as `process` shows them, or the points a file gave for them.
ImportResult keepHeldTracks(Library& library, const TrackSource& source,
                            const tracks::TrackWorkspace& store,
                            const form::StringGrid& gridTrackName,
                            const files::FilePointTracks& filePoints,
                            const form::ProcessState& process);

}  // namespace tramor::library
