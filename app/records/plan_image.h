#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "records/encode_result.h"
#include "records/glyphs.h"
#include "records/plan_store.h"

namespace tramor::records {

inline constexpr std::uint32_t kPlanRegionAddress = 0x340000;
inline constexpr std::uint32_t kSinglePlanRegionSize = 0x10000;
inline constexpr std::uint32_t kMultiPlanImageSize = 0x20000;
// The most characters (UTF-16 units) of a name that an image keeps: a point
// name of the single-plan image, and a plan or point name of the multi-plan image.
inline constexpr int kSinglePlanNameLength = 31;
inline constexpr int kMultiPlanNameLength = 15;

// What the Plan page should show after a decode.
struct PlanShow {
    enum class Kind {
        Nothing,
        DrawShownPlan,   // clear the markers and draw gridPlan
        ShowStoredPlan,  // show plan `plan` of the store
    };
    Kind kind = Kind::Nothing;
    int plan = 0;
};

PlanShow decodePlanImageV1(std::span<const std::uint8_t> buffer, PlanStore& plans,
                           std::string_view decimalSeparator);
EncodeResult encodePlanImageV1(std::span<std::uint8_t> buffer, PlanStore& plans,
                               GlyphRenderer& glyphs, std::string_view decimalSeparator);

PlanShow decodePlanImageV2(std::span<const std::uint8_t> buffer, PlanStore& plans,
                           std::string_view decimalSeparator);
PlanShow appendPlanImageV2(std::span<const std::uint8_t> buffer, PlanStore& plans,
                           std::string_view decimalSeparator);
// An image of either format: its plan(s) are added after the held ones.
PlanShow addPlanImage(std::span<const std::uint8_t> buffer, PlanStore& plans,
                      std::string_view decimalSeparator);
EncodeResult encodePlanImageV2(std::span<std::uint8_t> buffer, PlanStore& plans,
                               GlyphRenderer& glyphs, std::string_view decimalSeparator);

// What makes a plan image read from a file unfit to be taken, as a phrase
// ("plan 2 fails its header checksum"); "" when it is sound. An image that
// holds no plan (all erased) is sound.
std::string planImageFault(std::span<const std::uint8_t> image);

}  // namespace tramor::records
