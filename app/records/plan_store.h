#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "form/controls.h"
#include "form/string_grid.h"

namespace tramor::records {

inline constexpr int kMaxPlans = 50;
inline constexpr int kMaxPlanPoints = 50;
inline constexpr std::size_t kPlanInfoSize = 52;
inline constexpr std::uint16_t kNoPoints = 0xFFFF;

// Header of one plan of the multi-plan image. The name field holds character
// indices in an encoded image and the plan's title (UTF-16) while editing.
struct PlanInfo {
    std::uint16_t format = 0;
    std::uint16_t pointCount = 0;
    std::uint32_t tableOffset = 0;
    std::uint32_t glyphOffset = 0;
    std::uint32_t firstPointAddress = 0;
    std::array<std::uint16_t, 16> name{};
    std::uint16_t reserved = 0;
    std::uint16_t checksum = 0;

    void setTitle(const std::string& utf8Title);
    // The point count as the editor sees it: 0xFFFF counts as none.
    int points() const { return pointCount == kNoPoints ? 0 : pointCount; }

    void toBytes(std::span<std::uint8_t, kPlanInfoSize> out) const;
    static PlanInfo fromBytes(std::span<const std::uint8_t, kPlanInfoSize> in);
    bool operator==(const PlanInfo&) const = default;
};

// Tells the user that `count` plans of `source` did not fit the list; empty when none.
std::string plansLeftOutMessage(int count, const std::string& source);

// The Plan page's components that show the plans.
struct PlanViews {
    form::StringGrid& gridPlan;
    form::StringGrid& gridPlanName;
    form::Button& btnSavePlan;
    form::Button& btnStorePlan;
    std::function<void()> setGridHeaders;
};

// The plans the program holds: the shown plan in gridPlan, and for devices
// that keep many plans the list, one hidden grid and one header per plan.
class PlanStore {
  public:
    explicit PlanStore(PlanViews views);

    form::StringGrid& store(int plan) { return *gridPlanStore[static_cast<std::size_t>(plan)]; }
    const PlanViews& views() const { return views_; }

    void ClearPlanGrid();
    void enablePlanButtons(bool enabled);
    void writeHeaders() const { views_.setGridHeaders(); }
    // The title of plan `plan` in the list ("" when the row is empty).
    const std::string& listTitle(int plan) const { return views_.gridPlanName.cell(0, plan + 1); }
    // Empties the list, every plan of it and the shown plan.
    void forgetAllPlans();

    // Remembers the plans held as kept (downloaded, uploaded or saved).
    void markKept() { kept_ = content(); }
    // Whether plans are held that differ from what was last kept.
    bool changedSinceKept() const;

    std::vector<std::unique_ptr<form::StringGrid>> gridPlanStore;
    std::array<PlanInfo, kMaxPlans> planInfos{};
    int planCount = 0;
    int planPointCount = 0;
    // Plans the last image added to the list could not take.
    int plansLeftOut = 0;

  private:
    // Titles and points of the plans held, in one text.
    std::string content() const;

    PlanViews views_;
    std::string kept_;
};

}  // namespace tramor::records
