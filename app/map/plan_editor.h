#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "form/dialogs.h"
#include "map/page_bridge.h"
#include "records/plan_image.h"
#include "records/plan_store.h"

namespace tramor::map {

// Editing plans on the Plan page: the grid of the shown plan and the page's
// markers kept in step, and the list of plans of multi-plan devices.
class PlanEditor {
  public:
    PlanEditor(records::PlanStore& plans, PageBridge& bridge, form::Dialogs& dialogs,
               form::TdlgPlanName& dialog, std::function<std::string(int)> languageLine,
               const std::string& decimalSeparator)
        : plans_(plans),
          bridge_(bridge),
          dialogs_(dialogs),
          dialog_(dialog),
          languageLine_(std::move(languageLine)),
          decimalSeparator_(decimalSeparator) {}

    void DrawPlan();
    void PlanSync();
    void AppendPlanPoint(double latitude, double longitude);
    void SavePlanToStore();
    void dispPlanSummaryV2(int plan);
    // Shows what a decode asked for.
    void show(const records::PlanShow& show);

    // Points of the shown plan (gridPlan and its menu).
    void gridPlanClick();
    void Modify2Click();
    void Delete1Click();
    void menuClearClick();
    void menuRedrawClick();

    // The plan list (gridPlanName and its menu).
    void gridPlanNameClick();
    void MenuItem0Click();
    void MenuItem1Click();
    void MenuItem2Click();
    void MenuItem3Click();
    // Empties the list, every plan and the page's markers.
    void clearAllPlans();

  private:
    struct MarkerPosition {
        double latitude;
        double longitude;
    };

    form::WebBrowser& page() { return bridge_.views().webPlan; }
    form::StringGrid& gridPlan() { return plans_.views().gridPlan; }
    form::StringGrid& gridPlanName() const { return plans_.views().gridPlanName; }
    void clearMarkers() { bridge_.planCall("clearMarkers"); }
    // Asks for a title until one is given; empty when the dialog is cancelled.
    std::optional<std::string> askTitle(const std::string& current);
    // The longest title that comes back unchanged from the device in the layout shown.
    int titleLength() const;
    void tellWhenAClickWasRefused();
    std::vector<MarkerPosition> markerPositions(int count);
    void emptyShownPlan();
    std::string defaultPlanName(int plan) const { return "Plan" + std::to_string(plan); }

    records::PlanStore& plans_;
    PageBridge& bridge_;
    form::Dialogs& dialogs_;
    form::TdlgPlanName& dialog_;
    std::function<std::string(int)> languageLine_;
    const std::string& decimalSeparator_;
};

}  // namespace tramor::map
