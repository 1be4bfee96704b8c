#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "form/dialog_forms.h"
#include "library/library.h"
#include "pages/background_work.h"
#include "pages/track_host.h"

namespace tramor::pages {

// The settings that name the library file and turn off keeping downloads.
inline constexpr const char* kLibraryFileSetting = "LibraryFile";
inline constexpr const char* kLibraryAutoAddSetting = "LibraryAutoAdd";

// The captions of the Library page's controls.
namespace library_captions {
inline constexpr const char* kChooseFile = "Choose library file...";
inline constexpr const char* kFrom = "From";
inline constexpr const char* kTo = "To";
inline constexpr const char* kName = "Name";
inline constexpr const char* kNameContains = "Name contains";
inline constexpr const char* kTotalsPer = "Totals of all tracks per";
inline constexpr const char* kOpen = "Open";
inline constexpr const char* kRename = "Rename...";
inline constexpr const char* kDelete = "Delete";
inline constexpr const char* kExport = "Export...";
inline constexpr const char* kAddFile = "Add file...";
inline constexpr const char* kAddShown = "Add shown tracks";
inline constexpr std::array<const char*, 3> kPeriods = {"Week", "Month", "Year"};
}  // namespace library_captions

enum LibraryColumn { kDateColumn, kNameColumn, kDistanceColumn, kDurationColumn, kAscentColumn };
inline constexpr int kLibraryColumns = 5;
inline constexpr int kTotalColumns = 4;

// What a column sorts by: a number, or a text compared without regard to case.
using SortValue = std::variant<double, std::string>;

// A track of the list as the table shows it.
struct LibraryRow {
    std::int64_t id = 0;
    std::array<std::string, kLibraryColumns> cells;
    std::array<SortValue, kLibraryColumns> order;
};

// A period of the totals as the table shows it, and its bar in the chart.
struct TotalRow {
    std::array<std::string, kTotalColumns> cells;
    double distance = 0;  // in the unit shown
};

// The user's filter: days as the window shows them, both bounds whole.
struct LibraryFilter {
    std::optional<std::chrono::year_month_day> from;
    std::optional<std::chrono::year_month_day> to;
    std::string text;
};

// What an import of several files did.
struct ImportTally {
    int files = 0;
    int added = 0;
    int duplicates = 0;
    int replaced = 0;
    // The files that were refused and the notices of damaged ones, one line each.
    std::vector<std::string> problems;
};

// The "Library" page without its widgets: the tracks kept in the library,
// filtered by dates and text, their totals per week, month or year, the
// actions on the chosen ones, and what the page says. The library is used
// on the background work only; a filter's list comes when it is ready, and
// only the latest filter's. Files are added on step work, on a connection of
// their own. Tracks downloaded from the device join the library unless the
// setting LibraryAutoAdd is 0.
class LibraryPresenter {
  public:
    enum class Part { Rows, Totals, Status, Actions };

    LibraryPresenter(TrackHost& host, BackgroundWork& work, StepWork& imports);
    ~LibraryPresenter();
    LibraryPresenter(const LibraryPresenter&) = delete;
    LibraryPresenter& operator=(const LibraryPresenter&) = delete;

    // Told after each change of what the page shows.
    std::function<void(Part)> changed;

    // Opens the library the settings name, or the default one.
    void start();
    // Opens the library at `path`, or says why it cannot.
    void openLibrary(const std::string& path);
    // Asks for another library file and keeps it in the settings when it opens.
    void chooseLibraryFile();

    // The library shown, or null when its file cannot be opened.
    library::Library* library() { return library_.get(); }
    const std::string& status() const { return status_; }
    bool importing() const { return imports_.running(); }
    bool chooseFileShown() const { return !library_; }
    // Open, rename, delete, export and adding the shown tracks.
    bool actionsEnabled() const { return library_ != nullptr; }
    bool addFileEnabled() const { return library_ && !importing(); }

    std::array<std::string, kLibraryColumns> listHeadings() const;
    std::vector<LibraryRow> rows() const;
    std::array<std::string, kTotalColumns> totalsHeadings() const;
    std::vector<TotalRow> totals() const;
    // The unit of the chart's bars.
    std::string chartUnit() const;
    int period() const { return static_cast<int>(period_); }

    void setFilter(const LibraryFilter& filter);
    void setPeriod(int period);
    void unitsChanged();

    // The actions on the tracks `ids`, in the order the list shows them.
    void openTracks(const std::vector<std::int64_t>& ids);
    void renameTrack(const std::vector<std::int64_t>& ids);
    void deleteTracks(const std::vector<std::int64_t>& ids);
    void exportTracks(const std::vector<std::int64_t>& ids);

    void addChosenFiles();
    // Adds the files on the step work; the list follows when they are in.
    void addFiles(const std::vector<std::string>& files);
    // Adds the tracks the Track page holds.
    void keepShownTracks();

  private:
    struct Listing;
    // Adds the tracks the Track page holds, `source` saying where they came from.
    void keepHeldTracks(const library::TrackSource& source);
    void keepDownload();
    void tell(const std::string& text);
    // Says why an action failed on the page and in a message box.
    void refuse(const std::string& error);
    void show(Part part);
    library::ListFilter listFilter() const;
    // Lists the tracks and totals again while the window waits.
    void relist();
    // Runs `act` on the library while the window waits; when it succeeds, says
    // what `success` gives (when given) and shows the tracks listed again.
    // Returns the error text of `act`.
    std::string change(const std::function<std::string(library::Library&)>& act,
                       const std::function<std::string()>& success);
    void showListing(const Listing& listing);
    // Asks the library on the background work; its answer becomes `shown` and
    // `part` is shown, unless a newer question counted in `asked` came meanwhile.
    template <typename Value>
    void ask(std::uint64_t& asked, std::function<library::Result<Value>(library::Library&)> query,
             Value& shown, Part part);
    void postList();
    void postTotals();
    void importProgressed(int done, int total);
    void importFinished(const ImportTally& tally);

    TrackHost& host_;
    BackgroundWork& work_;
    StepWork& imports_;
    std::shared_ptr<library::Library> library_;
    std::string path_;
    form::TdlgPlanName renameDialog_;
    std::string status_;
    LibraryFilter filter_;
    library::Period period_ = library::Period::Month;
    std::vector<library::TrackSummary> tracks_;
    std::vector<library::PeriodTotal> periodTotals_;
    // Only the latest list and totals asked for are shown.
    std::uint64_t listAsked_ = 0;
    std::uint64_t totalsAsked_ = 0;
};

}  // namespace tramor::pages
