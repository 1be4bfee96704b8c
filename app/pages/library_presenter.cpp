/*
 * Drives the Library page: holds the open library in a shared pointer, reads it on the background
 * work, and turns its summaries into table rows and period totals in the units and time zone the
 * host gives. Reads that follow a filter or period change are posted through ask, and a counter
 * for each part drops any answer that a newer question or a waited listing has outdated. Changes
 * such as rename, delete and keeping tracks go through change, which waits for the act and a fresh
 * list and totals together. File imports run step by step on a separate step work with their own
 * connection. Changes of what is shown are reported through `changed`, when it is set.
 */
#include "pages/library_presenter.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <utility>

#include "files/file_point_tracks.h"
#include "files/track_formats.h"
#include "library/track_files.h"
#include "pages/held_tracks_copy.h"
#include "stats/time_text.h"
#include "stats/units.h"
#include "tracks/track_workspace.h"

namespace tramor::pages {

namespace {

using namespace std::chrono;

// The texts the page says.
namespace said {

// Status and dialog texts. kChooseAnother starts with a space because it is appended directly
// after an open error.
constexpr const char* kRenameCaption = "Rename track";
constexpr const char* kRenameLabel = "Name";
constexpr const char* kChooseAnother = " Choose another file.";
constexpr const char* kChooseOneToRename = "Choose one track to rename.";
constexpr const char* kNotKept = "The tracks were not added to the library: ";
// Filter texts alternate a label and its patterns, separated by bars.
constexpr const char* kLibraryFilter = "Track libraries|*.sqlite|All files|*";
constexpr const char* kChosenTracks = "the chosen library tracks";
constexpr const char* kTrackPage = "the Track page";

std::string trackFilesFilter(const std::string& patterns) {
    return "Track files|" + patterns + "|All files|*";
}

std::string libraryAt(const std::string& path) {
    return "Library: " + path;
}

std::string deleteQuestion(std::size_t tracks) {
    return "Delete " + std::to_string(tracks) +
           " track(s) from the library? They cannot be brought back.";
}

std::string deleted(std::size_t tracks) {
    return "Deleted " + std::to_string(tracks) + " track(s) from the library.";
}

std::string exported(std::size_t tracks, const std::string& path) {
    return "Exported " + std::to_string(tracks) + " track(s) to " + path;
}

std::string importProgress(int done, int total) {
    return "Adding files to the library: " + std::to_string(done) + " of " + std::to_string(total) +
           " done.";
}

// `replaced` adds a clause through library::replacedText, with "; " as its separator, and the
// sentence ends with a full stop.
std::string added(int tracks, const std::string& from, int duplicates, int replaced) {
    return "Added " + std::to_string(tracks) + " track(s) from " + from + "; " +
           std::to_string(duplicates) + " were already in the library" +
           library::replacedText(replaced, "; ") + ".";
}

// Sums up the whole import in one sentence, then puts each refused file or notice on a line of its
// own beneath it.
std::string imported(const ImportTally& tally) {
    std::string text = added(tally.added, std::to_string(tally.files) + " file(s)",
                             tally.duplicates, tally.replaced);
    for (const std::string& problem : tally.problems) {
        text += "\n" + problem;
    }
    return text;
}

std::string distanceHeading(bool miles) {
    return miles ? "Distance (mi)" : "Distance (km)";
}

// The order must match LibraryColumn: date, name, distance, duration, ascent. Only distance and
// ascent change with the unit.
std::array<std::string, kLibraryColumns> listHeadings(bool miles) {
    return {"Date", "Name", distanceHeading(miles), "Duration",
            miles ? "Ascent (ft)" : "Ascent (m)"};
}

std::array<std::string, kTotalColumns> totalsHeadings(const std::string& period, bool miles) {
    return {period, "Tracks", distanceHeading(miles), "Time"};
}

std::string chartUnit(bool miles) {
    return miles ? "mi" : "km";
}

}  // namespace said

// `value` with `decimals` places, as the table shows numbers.
std::string fixed(double value, int decimals) {
    // When to_chars runs out of the 64 chars, it reports an error and the cell comes back empty
    // instead of cut short.
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string();
}

// The instant a day starts, shown `timeZoneHours` ahead of UTC.
sys_seconds dayStart(const year_month_day& day, int timeZoneHours) {
    // Local midnight as UTC: with timeZoneHours 2, a day starts at 22:00 UTC on the day before.
    return sys_seconds{sys_days{day}} - hours{timeZoneHours};
}

double shownDistance(double metres, bool miles) {
    // Stored distances are metres, so 12345 m shows as 12.345 km, or that value converted to
    // miles.
    const double km = metres / 1000;
    return miles ? stats::kilometresToMiles(km) : km;
}

LibraryRow rowOf(const library::TrackSummary& track, bool miles, int timeZoneHours) {
    const double distance = shownDistance(track.distanceM, miles);
    const double ascent = miles ? stats::metresToFeet(track.ascentM) : track.ascentM;
    LibraryRow row;
    row.id = track.id;
    // A track with no start time shows "-". Distance has two decimals and ascent is in whole
    // units.
    row.cells = {track.start ? stats::localMinuteText(*track.start, timeZoneHours) : "-",
                 track.name, fixed(distance, 2), stats::durationText(track.duration),
                 fixed(ascent, 0)};
    // Sort keys hold the unrounded numbers, so 1.004 and 1.001 km still sort in order though both
    // show 1.00. A missing start sorts as the lowest double, below every dated track.
    row.order = {track.start ? static_cast<double>(track.start->time_since_epoch().count())
                             : std::numeric_limits<double>::lowest(),
                 track.name, distance, static_cast<double>(track.duration.count()), ascent};
    return row;
}

}  // namespace

// A list and totals read together on the background work.
struct LibraryPresenter::Listing {
    // Each part keeps its own result, so one failed read still lets the other part show.
    library::Result<std::vector<library::TrackSummary>> tracks;
    library::Result<std::vector<library::PeriodTotal>> totals;
};

LibraryPresenter::LibraryPresenter(TrackHost& host, BackgroundWork& work, StepWork& imports)
    : host_(host), work_(work), imports_(imports) {
    // The rename dialog's caption and label are set once here; its edit text is filled for each
    // rename.
    renameDialog_.setCaption(said::kRenameCaption);
    renameDialog_.lblPlanTitle.setCaption(said::kRenameLabel);
}

LibraryPresenter::~LibraryPresenter() {
    // Unhooks the download callback registered in start, so the host no longer calls into this
    // presenter.
    host_.onTracksDownloaded(nullptr);
}

void LibraryPresenter::start() {
    // Hooked before the library opens; keepDownload still does nothing while no library is open,
    // since keepHeldTracks checks for one.
    host_.onTracksDownloaded([this] { keepDownload(); });
    form::Settings* settings = host_.settings();
    // With no settings or no saved file, the default path is built from XDG_DATA_HOME and HOME,
    // either of which getenv gives as null when unset.
    const std::string chosen = settings ? settings->read(kLibraryFileSetting) : "";
    openLibrary(!chosen.empty() ? chosen
                                : library::defaultLibraryPath(std::getenv("XDG_DATA_HOME"),
                                                              std::getenv("HOME")));
}

void LibraryPresenter::openLibrary(const std::string& path) {
    // path_ is set even when opening fails; addFiles opens its own connection on it.
    path_ = path;
    library::Opened opened;
    // The library in use closes on the background work, after the jobs that use it.
    work_.await([&opened, &path, closing = std::move(library_)]() mutable {
        // Posted jobs hold their own shared copies, so this reset closes the file only when no
        // pending job still holds it.
        closing.reset();
        // `opened` is written inside the wait and read only after await returns, so capturing it
        // by reference is enough.
        opened = library::Library::open(path);
    });
    library_ = std::move(opened.library);
    show(Part::Actions);
    // On failure the status is the open error followed by the hint to choose another file.
    tell(library_ ? said::libraryAt(path) : opened.error + said::kChooseAnother);
    // Old rows are dropped at once, so the previous library's tracks are not shown under the new
    // path.
    tracks_.clear();
    periodTotals_.clear();
    if (library_) {
        relist();
    } else {
        // With no library, raising both counters makes answers still pending from the old library
        // be ignored, and the empty table and totals are shown.
        ++listAsked_;
        ++totalsAsked_;
        show(Part::Rows);
        show(Part::Totals);
    }
}

void LibraryPresenter::chooseLibraryFile() {
    form::FileDialogOptions options;
    options.filter = said::kLibraryFilter;
    options.defaultExtension = "sqlite";
    // A save dialog also lets a file be named that does not exist yet; choosing an existing one
    // opens it, so no replace question is asked.
    options.confirmReplace = false;
    const std::optional<std::string> path = host_.dialogs().saveFileName(options);
    if (!path) {
        return;
    }
    openLibrary(*path);
    // The choice is remembered only when it opened, so a file that failed is not tried again at
    // the next start.
    if (library_ && host_.settings() != nullptr) {
        host_.settings()->write(kLibraryFileSetting, *path);
    }
}

std::array<std::string, kLibraryColumns> LibraryPresenter::listHeadings() const {
    return said::listHeadings(host_.imperialUnits());
}

std::vector<LibraryRow> LibraryPresenter::rows() const {
    // Units and zone are read at each call, so the rows follow a units change without reading the
    // library again.
    const bool miles = host_.imperialUnits();
    const int zone = host_.timeZoneHours();
    std::vector<LibraryRow> shown;
    shown.reserve(tracks_.size());
    for (const library::TrackSummary& track : tracks_) {
        shown.push_back(rowOf(track, miles, zone));
    }
    return shown;
}

std::array<std::string, kTotalColumns> LibraryPresenter::totalsHeadings() const {
    // The period's integer value picks its caption in kPeriods.
    return said::totalsHeadings(library_captions::kPeriods[static_cast<std::size_t>(period_)],
                                host_.imperialUnits());
}

std::vector<TotalRow> LibraryPresenter::totals() const {
    const bool miles = host_.imperialUnits();
    std::vector<TotalRow> shown;
    for (const library::PeriodTotal& total : periodTotals_) {
        const double distance = shownDistance(total.distanceM, miles);
        // Totals show distance to one decimal; the unrounded distance in the shown unit sets the
        // chart's bar.
        shown.push_back({{total.period, std::to_string(total.tracks), fixed(distance, 1),
                          stats::durationText(total.duration)},
                         distance});
    }
    return shown;
}

std::string LibraryPresenter::chartUnit() const {
    return said::chartUnit(host_.imperialUnits());
}

void LibraryPresenter::setFilter(const LibraryFilter& filter) {
    // The filter is stored at once. Its list comes later through postList, and only if no newer
    // one was asked for meanwhile.
    filter_ = filter;
    postList();
}

void LibraryPresenter::setPeriod(int period) {
    period_ = static_cast<library::Period>(period);
    postTotals();
}

void LibraryPresenter::unitsChanged() {
    // Rows and totals keep metres and convert them when read, so showing them again is enough.
    show(Part::Rows);
    show(Part::Totals);
}

library::ListFilter LibraryPresenter::listFilter() const {
    library::ListFilter filter;
    const int zone = host_.timeZoneHours();
    if (filter_.from) {
        filter.from = dayStart(*filter_.from, zone);
    }
    if (filter_.to) {
        // The upper bound is the start of the day after `to`, so the whole `to` day lies before
        // it.
        filter.to = dayStart(sys_days{*filter_.to} + days{1}, zone);
    }
    filter.text = filter_.text;
    return filter;
}

template <typename Value>
void LibraryPresenter::ask(std::uint64_t& asked,
                           std::function<library::Result<Value>(library::Library&)> query,
                           Value& shown, Part part) {
    // Without a library nothing is asked, and the counter stays as it was.
    if (!library_) {
        return;
    }
    // Each question takes the next number; its answer counts only while that number is still the
    // latest.
    const std::uint64_t question = ++asked;
    // The answer is shared by the job that fills it and the callback that reads it, so it lives
    // until both have run.
    auto answer = std::make_shared<library::Result<Value>>();
    // The job holds its own copy of the library pointer, so a library replaced by openLibrary
    // stays open until this query ends.
    work_.post(
        [library = library_, query = std::move(query), answer] { *answer = query(*library); },
        [this, &asked, question, answer, &shown, part] {
            // A newer question, openLibrary or showListing has raised `asked`, so this answer is
            // stale. Example: filters asked as 1 then 2; answer 1 arrives while asked is 2 and is
            // dropped.
            if (question != asked) {
                return;
            }
            // An error is told, but the result's value is still stored and shown.
            if (!answer->ok()) {
                tell(answer->error);
            }
            shown = std::move(answer->value);
            show(part);
        });
}

void LibraryPresenter::postList() {
    // The filter becomes UTC bounds now, with the zone at the time of asking.
    ask<std::vector<library::TrackSummary>>(
        listAsked_,
        [filter = listFilter()](library::Library& library) { return library.list(filter); },
        tracks_, Part::Rows);
}

void LibraryPresenter::postTotals() {
    ask<std::vector<library::PeriodTotal>>(
        totalsAsked_,
        [period = period_, zone = host_.timeZoneHours()](library::Library& library) {
            return library.totals(period, zone);
        },
        periodTotals_, Part::Totals);
}

void LibraryPresenter::relist() {
    // The act always succeeds, so change only reads the list and totals again and says nothing.
    change([](library::Library&) { return std::string(); }, {});
}

std::string LibraryPresenter::change(const std::function<std::string(library::Library&)>& act,
                                     const std::function<std::string()>& success) {
    std::string error;
    Listing listing;
    // Act, list and totals run in one wait on one library copy, so the list shown already reflects
    // the act.
    work_.await([&, library = library_, filter = listFilter(), period = period_,
                 zone = host_.timeZoneHours()] {
        error = act(*library);
        // A failed act skips the listing and leaves the table as it was.
        if (error.empty()) {
            listing = {library->list(filter), library->totals(period, zone)};
        }
    });
    if (!error.empty()) {
        return error;
    }
    // The success text is told before the rows change.
    if (success) {
        tell(success());
    }
    showListing(listing);
    return error;
}

void LibraryPresenter::showListing(const Listing& listing) {
    // Lists asked for before are older than this one.
    ++listAsked_;
    ++totalsAsked_;
    // List errors are told before totals errors, so when both fail the totals error is the status
    // left showing.
    for (const std::string* error : {&listing.tracks.error, &listing.totals.error}) {
        if (!error->empty()) {
            tell(*error);
        }
    }
    // Values are copied in even when their read failed.
    tracks_ = listing.tracks.value;
    periodTotals_ = listing.totals.value;
    show(Part::Rows);
    show(Part::Totals);
}

void LibraryPresenter::openTracks(const std::vector<std::int64_t>& ids) {
    // Nothing happens without a library or without a chosen track.
    if (!library_ || ids.empty()) {
        return;
    }
    // As a file opens: read whole first, so a failure leaves the held tracks as they are.
    files::TrackSet set;
    files::FilePointTracks points;
    std::string error;
    work_.await([&, library = library_, zone = host_.timeZoneHours()] {
        // The tracks go into the local set, read with the host's zone; the point keeper's points
        // are taken once writing ends.
        files::TrackSetSink store(set, zone);
        files::FilePointKeeper sink(set, store);
        error = library::writeStoredTracks(*library, ids, sink);
        points = sink.take();
    });
    if (!error.empty()) {
        refuse(error);
        return;
    }
    // The left-out message is built before `set` is moved into the host.
    const std::string leftOut = tracks::leftOutMessage(set.leftOut, said::kChosenTracks);
    host_.showTracks(std::move(set), std::move(points));
    if (!leftOut.empty()) {
        // The notice comes after the tracks are shown.
        host_.dialogs().notice(leftOut, host_.caption());
    }
}

void LibraryPresenter::renameTrack(const std::vector<std::int64_t>& ids) {
    // No library, no track or several chosen tracks all give the same hint.
    if (!library_ || ids.size() != 1) {
        tell(said::kChooseOneToRename);
        return;
    }
    library::Result<library::StoredTrack> track;
    // The current name fills the edit; if it cannot be read, the edit starts empty.
    work_.await([&, library = library_] { track = library->track(ids.front()); });
    renameDialog_.edPlanTitle.setText(track.ok() ? track.value.name : "");
    // Any answer but OK leaves the track unchanged.
    if (host_.dialogs().showModal(renameDialog_) != form::ModalResult::Ok) {
        return;
    }
    const std::string name = renameDialog_.edPlanTitle.text();
    const std::string error =
        change([&](library::Library& library) { return library.rename(ids.front(), name); }, {});
    if (!error.empty()) {
        refuse(error);
    }
}

void LibraryPresenter::deleteTracks(const std::vector<std::int64_t>& ids) {
    if (!library_ || ids.empty()) {
        return;
    }
    // The question counts the chosen ids; only Yes goes on.
    if (host_.dialogs().messageBox(said::deleteQuestion(ids.size()), host_.caption(),
                                   form::MessageButtons::YesNo) != form::MessageAnswer::Yes) {
        return;
    }
    const std::string error =
        change([&ids](library::Library& library) { return library.remove(ids); },
               [&ids] { return said::deleted(ids.size()); });
    if (!error.empty()) {
        refuse(error);
    }
}

void LibraryPresenter::exportTracks(const std::vector<std::int64_t>& ids) {
    if (!library_ || ids.empty()) {
        return;
    }
    form::FileDialogOptions options;
    // Only streamed formats are offered, with gpx as the default extension.
    options.filter = files::trackFileFilter(files::Formats::Streamed);
    options.defaultExtension = "gpx";
    const std::optional<std::string> path = host_.dialogs().saveFileName(options);
    if (!path) {
        return;
    }
    std::string error;
    // The pushpin host is captured for exportTracks, and the window waits until the file is
    // written.
    work_.await([&, library = library_, pushpins = host_.pushpinHost()] {
        error = library::exportTracks(*library, ids, *path, pushpins);
    });
    if (!error.empty()) {
        refuse(error);
        return;
    }
    tell(said::exported(ids.size(), *path));
}

void LibraryPresenter::addChosenFiles() {
    form::FileDialogOptions options;
    options.filter = said::trackFilesFilter(files::trackFilePatterns(files::Formats::Read));
    // An empty selection is ignored by addFiles.
    addFiles(host_.dialogs().openFileNames(options));
}

void LibraryPresenter::addFiles(const std::vector<std::string>& files) {
    if (!library_ || files.empty()) {
        return;
    }
    // The tally and the connection are shared by the steps and the done callback, which outlive
    // this call.
    auto tally = std::make_shared<ImportTally>();
    // The import's own connection, opened on the step work before the first file.
    auto opened = std::make_shared<library::Opened>();
    // The step copies the path, files and zone, so later changes in the presenter do not reach a
    // running import.
    auto step = [this, path = path_, files, zone = host_.timeZoneHours(), tally, opened](int i) {
        // Step 0 opens the connection on the step work; later steps reuse it.
        if (i == 0) {
            *opened = library::Library::open(path);
        }
        // If it could not open, its error is added to the problems and the run is asked to stop;
        // no file is counted.
        if (!opened->library) {
            tally->problems.push_back(opened->error);
            imports_.stop();
            return;
        }
        std::vector<std::string> notices;
        const library::ImportResult result = library::importTrackFile(
            *opened->library, files[static_cast<std::size_t>(i)], zone, notices);
        // Notices are kept even when the file is then refused.
        tally->problems.insert(tally->problems.end(), notices.begin(), notices.end());
        if (!result.error.empty()) {
            tally->problems.push_back(result.error);
            // A refused file adds nothing to the counts.
            return;
        }
        // Example: two files giving 3 and 2 added and 1 duplicate leave files 2, added 5,
        // duplicates 1.
        ++tally->files;
        tally->added += result.added;
        tally->duplicates += result.duplicates;
        tally->replaced += result.replaced;
    };
    const bool started = imports_.start(
        static_cast<int>(files.size()), std::move(step),
        [this](int done, int total) { importProgressed(done, total); },
        [this, tally, opened](int) {
            // The import's connection is released before the tally is told and the list is read
            // again.
            opened->library.reset();
            importFinished(*tally);
        });
    // If a run is already going, start refuses and nothing is shown or counted.
    if (started) {
        // Actions are shown again because addFileEnabled now sees the import running.
        show(Part::Actions);
        importProgressed(0, static_cast<int>(files.size()));
    }
}

void LibraryPresenter::importProgressed(int done, int total) {
    tell(said::importProgress(done, total));
}

void LibraryPresenter::importFinished(const ImportTally& tally) {
    // Actions show again so that Add file is enabled once more.
    show(Part::Actions);
    tell(said::imported(tally));
    // The list is read again only if a library is still open.
    if (library_) {
        relist();
    }
}

void LibraryPresenter::keepHeldTracks(const library::TrackSource& source) {
    if (!library_) {
        return;
    }
    // The window's tracks are copied here; the copy goes into the library on the background work.
    HeldTracksCopy held;
    // The text that writeHeldTracks returns is handed back by the import callback after the
    // replay.
    const std::string unread = host_.writeHeldTracks(held);
    library::ImportResult result;
    // `result` is filled inside the act so that the success text can use its counts.
    const std::string error = change(
        [&](library::Library& library) {
            result = library.import(source, [&](files::TrackSink& sink) {
                held.replay(sink);
                return unread;
            });
            return result.error;
        },
        [&] { return said::added(result.added, source.name, result.duplicates, result.replaced); });
    // A failure here only sets the status; no message box is shown.
    if (!error.empty()) {
        tell(said::kNotKept + error);
    }
}

void LibraryPresenter::keepShownTracks() {
    keepHeldTracks({said::kTrackPage});
}

void LibraryPresenter::keepDownload() {
    form::Settings* settings = host_.settings();
    // Keeping is off only when settings exist and the value is exactly "0"; with no settings, or
    // any other value, downloads are kept.
    const bool off = settings != nullptr && settings->read(kLibraryAutoAddSetting) == "0";
    // Nothing is kept when the host holds no tracks.
    if (!off && host_.heldTrackCount() > 0) {
        keepHeldTracks(host_.downloadSource());
    }
}

void LibraryPresenter::tell(const std::string& text) {
    // The status is replaced, not appended.
    status_ = text;
    show(Part::Status);
}

void LibraryPresenter::refuse(const std::string& error) {
    tell(error);
    host_.dialogs().messageBox(error, host_.caption(), form::MessageButtons::Ok);
}

void LibraryPresenter::show(Part part) {
    // Until a page sets `changed`, updates reach no one.
    if (changed) {
        changed(part);
    }
}

}  // namespace tramor::pages
