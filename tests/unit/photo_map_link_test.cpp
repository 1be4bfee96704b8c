// The Photos page's map seen from the program: what reaches the page for a
// plan and the held tracks, when the view is fitted, and the clicks taken back.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "form/doubles/recording_page.h"
#include "map/photo_map_link.h"
#include "testing/form_harness.h"

namespace tramor::map {
namespace {

using std::chrono::sys_seconds;
using Tracks = std::vector<std::vector<tracks::TrackPoint>>;

// Every time in this file is the fixed test start plus a number of seconds, so a marker label that
// ends in 08:00:05 UTC comes from at(5).
sys_seconds at(int second) {
    // 2026-05-01 08:00:00 UTC
    return sys_seconds{std::chrono::seconds{1777622400 + second}};
}

// Builds a track point with only a time and a position. At second 10, the walk's (0, 0) point is
// the one the link is expected to drop as having no fix.
tracks::TrackPoint point(int second, double latitude, double longitude) {
    tracks::TrackPoint made;
    made.time = at(second);
    made.latitude = latitude;
    made.longitude = longitude;
    return made;
}

// A plan row the link should draw: outcome Placed, and a position whose time equals the photo
// time. The position's last field is left empty.
geotag::PhotoPlan placed(const std::string& path, int second, double latitude, double longitude) {
    geotag::PhotoPlan plan;
    plan.path = path;
    plan.outcome = geotag::Outcome::Placed;
    plan.time = at(second);
    plan.position = geotag::GpsPosition{at(second), latitude, longitude, std::nullopt};
    return plan;
}

// Sets only the path and a reason and leaves the outcome as constructed. The tests expect such
// rows to get no marker while keeping their row index for the others.
geotag::PhotoPlan skipped(const std::string& path) {
    geotag::PhotoPlan plan;
    plan.path = path;
    plan.reason = "taken after the tracks end";
    return plan;
}

// FormHarness supplies fm, whose pageBridge and webMap the link reaches. The recording page
// captures every page call so its arguments can be compared as text.
class PhotoMapLinkTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    void SetUp() override {
        // These functions only record their calls and return nothing of note; the tests read them
        // back through callsOf.
        for (const char* name : {"showPhotoTracks", "showPhotoMarkers", "highlightPhoto",
                                 "startPlacePick", "cancelPlacePick"}) {
            page.define(name);
        }
        // Each answer is read from the fixture at call time. A test sets clickedRow before asking,
        // and the default of -1 must yield no clicked photo.
        page.define("takeClickedPhoto", [this](const auto&) { return clickedRow; });
        // picked 0 means nothing was picked. With 1, the link is expected to read pickedLat and
        // pickedLng, giving 47.5 and 8.25 before any shift.
        page.define("takePickedPlace", [this](const auto&) { return picked; });
        page.define("pickedLat", 47.5);
        page.define("pickedLng", 8.25);
    }

    // The texts of every call of a page function, its arguments joined by " | ".
    std::vector<std::string> callsOf(const std::string& name) const {
        // Arguments that are not strings are read as int32_t, so this helper fits only calls whose
        // arguments are strings or 32-bit integers; std::get throws std::bad_variant_access for
        // any other alternative.
        std::vector<std::string> texts;
        for (const auto& call : page.callsOf(name)) {
            std::string text;
            for (const auto& argument : call.arguments) {
                // The separator goes in only after the first piece, so the arguments ("[...]", 17)
                // become "[...] | 17".
                text += (text.empty() ? "" : " | ") +
                        (std::holds_alternative<std::string>(argument)
                             ? std::get<std::string>(argument)
                             : std::to_string(std::get<std::int32_t>(argument)));
            }
            texts.push_back(text);
        }
        return texts;
    }

    form::RecordingPage page;
    // page is declared above link, so it is constructed before link is built from it.
    PhotoMapLink link{page, fm.pageBridge};
    double clickedRow = -1;
    double picked = 0;
    // Three tracks: one with a (0, 0) point between two real fixes, one empty, and one with a
    // single point. Only the first and last tracks should reach the page, with two points and one
    // point.
    const Tracks walk{{point(0, 47.0, 8.0), point(10, 0, 0), point(20, 47.001, 8.002)},
                      {},
                      {point(100, 46.5, 7.5)}};
};

TEST_F(PhotoMapLinkTest, TracksAndPlacedPhotosGoInOneCallEachAndOnlyNewOnesAreFitted) {
    // The rows are numbered 0, 1 and 2, and the skipped row 1 drops out, so the markers carry rows
    // 0 and 2. Each label is the bare file name with its quotes escaped, plus the UTC time.
    const std::vector<geotag::PhotoPlan> plan{placed("/trip/a \"1\".jpg", 5, 47.0005, 8.001),
                                              skipped("/trip/b.jpg"),
                                              placed("/trip/c.jpg", 20, 47.001, 8.002)};
    link.show(plan, walk);
    // A point without a fix and a track without points draw nothing.
    EXPECT_EQ(callsOf("showPhotoTracks"),
              std::vector<std::string>{"[[[47,8],[47.001,8.002]],[[46.5,7.5]]]"});
    // Skipped photos have no marker; the others keep their plan rows.
    EXPECT_EQ(
        callsOf("showPhotoMarkers"),
        std::vector<std::string>{"[[0,47.0005,8.001,\"a \\\"1\\\".jpg, 2026-05-01 08:00:05 UTC\"],"
                                 "[2,47.001,8.002,\"c.jpg, 2026-05-01 08:00:20 UTC\"]] | 17"});

    // Only the places changed (a new clock correction): the markers move, the view stays.
    page.calls.clear();
    // Same three paths and same tracks, but new times and places. The tracks are not sent again,
    // and the markers end in 0 instead of 17, which is how the view is kept rather than fitted.
    std::vector<geotag::PhotoPlan> moved{placed("/trip/a \"1\".jpg", 15, 47.0007, 8.0015),
                                         placed("/trip/b.jpg", 25, 47.001, 8.002),
                                         skipped("/trip/c.jpg")};
    link.show(moved, walk);
    EXPECT_TRUE(callsOf("showPhotoTracks").empty());
    EXPECT_EQ(
        callsOf("showPhotoMarkers"),
        std::vector<std::string>{"[[0,47.0007,8.0015,\"a \\\"1\\\".jpg, 2026-05-01 08:00:15 UTC\"],"
                                 "[1,47.001,8.002,\"b.jpg, 2026-05-01 08:00:25 UTC\"]] | 0"});

    // Other photos, or other tracks, are fitted in view.
    page.calls.clear();
    // Dropping the skipped c.jpg still changes the set of photos, so the next markers call is
    // fitted again even though no marker disappears.
    moved.pop_back();
    link.show(moved, walk);
    EXPECT_TRUE(callsOf("showPhotoTracks").empty());
    ASSERT_EQ(callsOf("showPhotoMarkers").size(), 1u);
    EXPECT_TRUE(callsOf("showPhotoMarkers")[0].ends_with(" | 17"));
    page.calls.clear();
    // A different track list is sent again and fitted, although the photos are the same.
    link.show(moved, {walk[0]});
    EXPECT_EQ(callsOf("showPhotoTracks"), std::vector<std::string>{"[[[47,8],[47.001,8.002]]]"});
    ASSERT_EQ(callsOf("showPhotoMarkers").size(), 1u);
    EXPECT_TRUE(callsOf("showPhotoMarkers")[0].ends_with(" | 17"));

    // A track of two segments is two lines: none crosses the gap between them.
    page.calls.clear();
    Tracks paused{{point(0, 47.0, 8.0), point(10, 47.001, 8.002), point(600, 47.01, 8.01),
                   point(610, 47.011, 8.011)}};
    // The third point opens a new segment, so the four points split into two lines of two.
    paused[0][2].startsSegment = true;
    link.show(moved, paused);
    EXPECT_EQ(callsOf("showPhotoTracks"),
              std::vector<std::string>{"[[[47,8],[47.001,8.002]],[[47.01,8.01],[47.011,8.011]]]"});
    // Puts the single walk track back so that pageLoaded below resends it; nothing is checked for
    // this call.
    link.show(moved, {walk[0]});

    // A page loaded anew gets it all again, fitted.
    page.calls.clear();
    // Nothing has changed since the last show, yet a reloaded page receives both lists again,
    // fitted.
    link.pageLoaded();
    EXPECT_EQ(callsOf("showPhotoTracks"), std::vector<std::string>{"[[[47,8],[47.001,8.002]]]"});
    ASSERT_EQ(callsOf("showPhotoMarkers").size(), 1u);
    EXPECT_TRUE(callsOf("showPhotoMarkers")[0].ends_with(" | 17"));
}

TEST_F(PhotoMapLinkTest, APageLoadedBeforeAnyPlanIsGivenEmptyLists) {
    // With no plan shown yet, both lists go out empty and the markers call is still fitted.
    link.pageLoaded();
    EXPECT_EQ(callsOf("showPhotoTracks"), std::vector<std::string>{"[]"});
    EXPECT_EQ(callsOf("showPhotoMarkers"), std::vector<std::string>{"[] | 17"});
}

TEST_F(PhotoMapLinkTest, ClicksAreTakenOnceAndNeverReadFromAPageThatDidNotAnswer) {
    // clickedRow is still -1 here, which must read as no click.
    EXPECT_EQ(link.takeClickedPhoto(), std::nullopt);
    clickedRow = 0;
    // A row of 0 is a real click on the first photo and must not be confused with no answer.
    EXPECT_EQ(link.takeClickedPhoto(), 0u);
    EXPECT_EQ(link.takePickedPlace(), std::nullopt);
    picked = 1;
    const auto place = link.takePickedPlace();
    ASSERT_TRUE(place.has_value());
    EXPECT_DOUBLE_EQ(place->latitude, 47.5);
    EXPECT_DOUBLE_EQ(place->longitude, 8.25);

    // A page without its script answers 0, which is no row 0 and no place.
    page.failWith = form::PageCallResult::Status::NoScript;
    EXPECT_EQ(link.takeClickedPhoto(), std::nullopt);
    EXPECT_EQ(link.takePickedPlace(), std::nullopt);
}

TEST_F(PhotoMapLinkTest, MainlandMapsShiftWhatIsDrawnAndThePlacePickedBack) {
    // A second page stands for the world map; it answers the offset queries with 0.5 and 0.25.
    form::RecordingPage mapPage;
    mapPage.define("caliOffset");
    mapPage.define("getOffsetLat", 0.5);
    mapPage.define("getOffsetLng", 0.25);
    fm.webMap.attach(&mapPage);
    fm.webMapDocumentComplete();
    // Together with the attached map page, these two settings switch on the shift in this case.
    fm.process.worldMapSite = 0;
    fm.process.calibrationAvailable = 1;

    // Drawn points get the offsets added: 47 becomes 47.5 and 8 becomes 8.25. The third track's
    // 46.5, 7.5 becomes 47, 7.75 with the same offsets, because they are asked for only once.
    link.show({placed("/trip/a.jpg", 5, 47.0005, 8.001)}, walk);
    // The offsets are asked for at the first drawn point.
    ASSERT_EQ(mapPage.callsOf("caliOffset").size(), 1u);
    EXPECT_DOUBLE_EQ(std::get<double>(mapPage.callsOf("caliOffset")[0].arguments[0]), 47.0);
    EXPECT_EQ(callsOf("showPhotoTracks"),
              std::vector<std::string>{"[[[47.5,8.25],[47.501,8.252]],[[47,7.75]]]"});
    EXPECT_EQ(
        callsOf("showPhotoMarkers"),
        std::vector<std::string>{"[[0,47.5005,8.251,\"a.jpg, 2026-05-01 08:00:05 UTC\"]] | 17"});

    // The picked place has the offsets taken off again: 47.5 − 0.5 = 47.0 and 8.25 − 0.25 = 8.0.
    picked = 1;
    const auto place = link.takePickedPlace();
    ASSERT_TRUE(place.has_value());
    EXPECT_DOUBLE_EQ(place->latitude, 47.0);
    EXPECT_DOUBLE_EQ(place->longitude, 8.0);
}

}  // namespace
}  // namespace tramor::map
