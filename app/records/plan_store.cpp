/*
 * Serialises plan headers and keeps the plans of the Plan page. PlanInfo writes and reads its
 * fields at fixed little-endian offsets in a 52-byte block. PlanStore pairs the shown gridPlan and
 * the gridPlanName list with one hidden grid and one PlanInfo per list slot. forgetAllPlans resets
 * the views, the hidden grids and the counters together. changedSinceKept compares a text snapshot
 * built by content against the one markKept last stored, so markKept has to follow each download,
 * upload or save.
 */
#include "records/plan_store.h"

#include <cstring>

#include "form/bytes.h"
#include "form/utf.h"

namespace tramor::records {

void PlanInfo::setTitle(const std::string& utf8Title) {
    const std::u16string title = form::utf8ToUtf16(utf8Title);
    // Zero-filling first means a short title leaves zeros after it: "Lake" gives 4 units, then 12
    // zeros. A title longer than the 16 units of name is cut at 16.
    name.fill(0);
    for (std::size_t i = 0; i < name.size() && i < title.size(); ++i) {
        name[i] = title[i];
    }
}

void PlanInfo::toBytes(std::span<std::uint8_t, kPlanInfoSize> out) const {
    using form::writeLe;
    // Layout: format at 0, point count at 2, table offset at 4, glyph offset at 8, first point
    // address at 12, sixteen name units at 16 to 47, reserved at 48 and checksum at 50, which ends
    // at the 52 bytes of kPlanInfoSize.
    writeLe(out, 0, format);
    writeLe(out, 2, pointCount);
    writeLe(out, 4, tableOffset);
    writeLe(out, 8, glyphOffset);
    writeLe(out, 12, firstPointAddress);
    for (std::size_t i = 0; i < name.size(); ++i) {
        writeLe(out, 16 + 2 * i, name[i]);
    }
    writeLe(out, 48, reserved);
    writeLe(out, 50, checksum);
}

PlanInfo PlanInfo::fromBytes(std::span<const std::uint8_t, kPlanInfoSize> in) {
    using form::readLe;
    PlanInfo info;
    // Reads the same offsets toBytes writes, so a header written and read back compares equal
    // under the defaulted operator==.
    info.format = readLe<std::uint16_t>(in, 0);
    info.pointCount = readLe<std::uint16_t>(in, 2);
    info.tableOffset = readLe<std::uint32_t>(in, 4);
    info.glyphOffset = readLe<std::uint32_t>(in, 8);
    info.firstPointAddress = readLe<std::uint32_t>(in, 12);
    for (std::size_t i = 0; i < info.name.size(); ++i) {
        info.name[i] = readLe<std::uint16_t>(in, 16 + 2 * i);
    }
    info.reserved = readLe<std::uint16_t>(in, 48);
    info.checksum = readLe<std::uint16_t>(in, 50);
    return info;
}

std::string plansLeftOutMessage(int count, const std::string& source) {
    // An empty result lets callers show the message only when plans were actually dropped.
    if (count == 0) {
        return {};
    }
    return "The program holds at most " + std::to_string(kMaxPlans) + " plans, so " + source +
           " did not fit whole. Left out: " + std::to_string(count) + " plan(s).";
}

PlanStore::PlanStore(PlanViews views) : views_(std::move(views)) {
    for (int i = 0; i < kMaxPlans; ++i) {
        // One grid per possible plan, with 3 columns and one row more than kMaxPlanPoints. Points
        // start at row 1, as changedSinceKept reads the first point from row 1.
        auto grid = std::make_unique<form::StringGrid>("gridPlanStore" + std::to_string(i), 3,
                                                       kMaxPlanPoints + 1);
        grid->setVisible(false);
        gridPlanStore.push_back(std::move(grid));
    }
}

void PlanStore::ClearPlanGrid() {
    form::Component::UpdateScope scope(views_.gridPlan);
    for (int c = 0; c < 3; ++c) {
        views_.gridPlan.clearColumn(c);
    }
}

void PlanStore::forgetAllPlans() {
    ClearPlanGrid();
    views_.gridPlanName.clearColumn(0);
    writeHeaders();
    for (const auto& grid : gridPlanStore) {
        grid->clearAll();
    }
    // Resets all kMaxPlans headers to their default values, not only the first planCount.
    planInfos = {};
    planCount = 0;
    planPointCount = 0;
}

std::string PlanStore::content() const {
    std::string text;
    auto addGrid = [&text](const form::StringGrid& grid) {
        // The 0x1E after each grid and the 0x1D after each title keep neighbouring plans apart.
        // Because of that, a changed title and moved points produce different texts.
        text += grid.filledRowsText(3) + '\x1e';
    };
    // The shown plan of a list is a copy of one of its plans (every edit is
    // saved back), so choosing another plan to show changes nothing held.
    if (planCount == 0 || !views_.gridPlanName.enabled()) {
        addGrid(views_.gridPlan);
    }
    for (int plan = 0; plan < planCount; ++plan) {
        text += listTitle(plan) + '\x1d';
        addGrid(*gridPlanStore[static_cast<std::size_t>(plan)]);
    }
    return text;
}

bool PlanStore::changedSinceKept() const {
    // With no list plans and an empty first shown row, nothing is held, so the result is false
    // even if kept_ still holds older plans.
    const bool holdsPlans = planCount > 0 || !views_.gridPlan.cell(0, 1).empty();
    return holdsPlans && content() != kept_;
}

void PlanStore::enablePlanButtons(bool enabled) {
    views_.btnSavePlan.setEnabled(enabled);
    views_.btnStorePlan.setEnabled(enabled);
}

}  // namespace tramor::records
