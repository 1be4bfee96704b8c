#pragma once

#include <string_view>

#include "form/process_state.h"
#include "library/library.h"

namespace tramor::library {

// How the source of every download kept from the serial link begins.
inline constexpr std::string_view kSerialLinkSource = "device over the serial port ";

// The source of the tracks a download from the device brought: the link they
// came over, and how finely that link carries positions.
TrackSource downloadSource(const form::ProcessState& process);

}  // namespace tramor::library
