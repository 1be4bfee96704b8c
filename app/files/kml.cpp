/*
 * Builds KML documents with pugixml for the held tracks, the plans and the POIs, and reads the
 * lines of KML files back as a track set or as staged plans. Each writer starts from
 * startDocument, which adds the declaration, the kml root and a Document named by the path; track
 * and plan lines also share the style from addPathStyle. Each line becomes a Placemark whose
 * coordinates text is built from grid cells as "lng,lat,alt " tuples. The readers hand each
 * Placemark found by walkPlacemarks to parseTuples via placemarkTuples. After the first error,
 * further placemarks are skipped and the error becomes a Damaged status.
 */
#include "files/kml.h"

#include <algorithm>
#include <functional>

#include "files/xml_text.h"
#include "form/number_text.h"
#include "form/utf.h"
#include "records/plan_image.h"
#include "tracks/cell_format.h"

namespace tramor::files {

namespace {

// Set both as the default namespace and as the kml prefix, so elements read the same with or
// without the prefix.
constexpr const char* kKmlNamespace = "http://www.opengis.net/kml/2.2";
// Placemarks and the StyleMap refer to this id as "#" followed by it, so the id and those
// references must stay equal.
constexpr const char* kPathStyle = "zorvaneKmlPath";
// Placemarks are looked for this many element levels below the kml root: with 5, a Placemark under
// Document, Folder, Folder and Folder is still found.
constexpr int kTrackDepth = 5;
// With 3, kml > Document > Folder > Placemark is found, but a Placemark one folder deeper is not.
constexpr int kPlanDepth = 3;

// Every text added goes through xmlSafeText first; the names of tracks and plans come from user
// data.
void addText(pugi::xml_node parent, const char* name, const std::string& text) {
    parent.append_child(name).text().set(xmlSafeText(text).c_str());
}

// Returns the Document element, the parent of every style and placemark that is added afterwards.
pugi::xml_node startDocument(pugi::xml_document& doc, const std::string& path) {
    auto declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    auto kml = doc.append_child("kml");
    kml.append_attribute("xmlns") = kKmlNamespace;
    kml.append_attribute("xmlns:gx") = "http://www.google.com/kml/ext/2.2";
    kml.append_attribute("xmlns:kml") = kKmlNamespace;
    kml.append_attribute("xmlns:atom") = "http://www.w3.org/2005/Atom";
    auto document = kml.append_child("Document");
    addText(document, "name", path);
    return document;
}

// Adds one Style, and a StyleMap whose "normal" and "highlight" keys both point to it, so a
// highlighted line looks the same as a plain one. The icon's address is `pushpinHost` followed by
// a fixed path.
void addPathStyle(pugi::xml_node document, const std::string& pushpinHost) {
    auto style = document.append_child("Style");
    style.append_attribute("id") = kPathStyle;
    auto icon = style.append_child("IconStyle");
    addText(icon, "scale", "1.3");
    addText(icon.append_child("Icon"), "href",
            pushpinHost + "/mapfiles/kml/pushpin/ylw-pushpin.png");
    auto hotSpot = icon.append_child("hotSpot");
    hotSpot.append_attribute("x") = "20";
    hotSpot.append_attribute("y") = "2";
    hotSpot.append_attribute("xunits") = "pixels";
    hotSpot.append_attribute("yunits") = "pixels";
    auto line = style.append_child("LineStyle");
    addText(line, "color", "ff5e76ff");
    addText(line, "width", "2.2");
    auto map = document.append_child("StyleMap");
    map.append_attribute("id") = "msn_ylw-pushpin";
    for (const char* key : {"normal", "highlight"}) {
        auto pair = map.append_child("Pair");
        addText(pair, "key", key);
        addText(pair, "styleUrl", std::string("#") + kPathStyle);
    }
}

// `coordinates` must already be the full KML tuple text; tessellate set to 1 asks viewers to draw
// the line along the ground.
void addLinePlacemark(pugi::xml_node document, const std::string& name,
                      const std::string& coordinates) {
    auto placemark = document.append_child("Placemark");
    addText(placemark, "name", name);
    addText(placemark, "styleUrl", std::string("#") + kPathStyle);
    auto line = placemark.append_child("LineString");
    addText(line, "tessellate", "1");
    addText(line, "coordinates", coordinates);
}

// A cell that does not parse counts as 0 through value_or. Both numbers must be non-zero, so a
// point at latitude 0 and longitude 12 is also left out.
bool nonZeroPosition(const std::string& lat, const std::string& lng, std::string_view separator) {
    return form::parseCellNumber(lat, separator).value_or(0) != 0 &&
           form::parseCellNumber(lng, separator).value_or(0) != 0;
}

// Visits the elements below `node` down to `depth` levels, handing every
// "Placemark" to `read`; a placemark's own children are visited too.
void walkPlacemarks(pugi::xml_node node, int level, int depth,
                    const std::function<void(pugi::xml_node)>& read) {
    for (pugi::xml_node child : node.children()) {
        // Text, comment and other non-element nodes are skipped; only elements can be placemarks
        // or hold them.
        if (child.type() != pugi::node_element) {
            continue;
        }
        if (std::string_view(child.name()) == "Placemark") {
            read(child);
        }
        // The walk also goes into a Placemark's children, so a Placemark nested inside one is
        // handed to `read` as well.
        if (level < depth) {
            walkPlacemarks(child, level + 1, depth, read);
        }
    }
}

// Fields are in KML's order; alt stays 0 when a tuple gives only two numbers.
struct Tuple {
    double lng;
    double lat;
    double alt;
};

// Splits a coordinates text into tuples of two or three numbers separated by
// white space; returns false with `error` naming the first bad part and
// `errorAt` its offset in the text.
bool parseTuples(std::string_view text, std::vector<Tuple>& tuples, std::string& error,
                 std::size_t& errorAt) {
    constexpr std::string_view kSpace = " \t\r\n";
    constexpr const char* kNames[3] = {"longitude", "latitude", "altitude"};
    constexpr double kLimits[3] = {kMaxLongitude, kMaxLatitude, kMaxElevation};
    // Empty or all-blank text yields no tuples and returns true; a placemark whose line has no
    // coordinates is therefore not an error.
    for (std::size_t start = text.find_first_not_of(kSpace); start != std::string_view::npos;
         start = text.find_first_not_of(kSpace, start)) {
        // find_first_of returns npos for the last token, and min clamps that to the text's end.
        const std::size_t end = std::min(text.find_first_of(kSpace, start), text.size());
        const std::string_view token = text.substr(start, end - start);
        // Set before the token is checked, so on any failure it holds the bad token's offset.
        errorAt = start;
        // The loop's next search starts after this token.
        start = end;
        if (token.find(',') == std::string_view::npos) {
            error = "\"" + std::string(token) + "\" is not a longitude,latitude pair";
            return false;
        }
        double numbers[3] = {0, 0, 0};
        std::size_t count = 0;
        std::size_t from = 0;
        // At most three parts are read: in "12.5,47.1,300,9" the loop stops after 300, and ",9" is
        // ignored.
        while (count < 3) {
            const std::size_t comma = token.find(',', from);
            const std::string_view part = token.substr(
                from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
            if (const std::string wrong = outOfRange(kNames[count], part, kLimits[count]);
                !wrong.empty()) {
                error = wrong + " in \"" + std::string(token) + "\"";
                return false;
            }
            // The dereference is unchecked and relies on outOfRange having returned empty for this
            // part.
            numbers[count++] = *form::parseCellNumber(part, ".");
            if (comma == std::string_view::npos) {
                break;
            }
            from = comma + 1;
        }
        tuples.push_back({numbers[0], numbers[1], numbers[2]});
    }
    return true;
}

// Reads the tuples of a placemark's line; on failure `error` names the file,
// line and value.
bool placemarkTuples(const std::string& path, pugi::xml_node placemark, std::vector<Tuple>& tuples,
                     std::string& error) {
    // On a placemark without LineString or coordinates, pugixml's child() gives a null node whose
    // child_value() is "". Such a placemark reads as an empty line.
    const pugi::xml_node coordinates = placemark.child("LineString").child("coordinates");
    const std::string_view text = coordinates.child_value();
    std::size_t errorAt = 0;
    if (parseTuples(text, tuples, error, errorAt)) {
        return true;
    }
    // Counts the newlines before the bad token, which gives how many lines below the element's
    // start it sits. A bad tuple on the third line of the text gives 2.
    const auto linesBelow = std::count(text.begin(), text.begin() + errorAt, '\n');
    error = placeOf(path, coordinates, static_cast<std::size_t>(linesBelow)) + ": " + error;
    return false;
}

// One plan's line: rows 1 to `count` of its grid, up to the first unnamed row,
// leaving out points at a zero position.
void addPlanPlacemark(pugi::xml_node document, const std::string& title,
                      const form::StringGrid& grid, int count, std::string_view separator) {
    std::string coordinates;
    // Rows start at 1 and end at `count` or at the first row with an empty first cell, whichever
    // comes first.
    for (int r = 1; r <= count && !grid.cell(0, r).empty(); ++r) {
        if (!nonZeroPosition(grid.cell(1, r), grid.cell(2, r), separator)) {
            continue;
        }
        // Column 2 goes first as longitude, then column 1 as latitude; a plan has no altitude, so
        // 0.0 is written.
        coordinates += form::withDecimalPoint(grid.cell(2, r), separator) + "," +
                       form::withDecimalPoint(grid.cell(1, r), separator) + ",0.0 ";
    }
    addLinePlacemark(document, title, coordinates);
}

}  // namespace

pugi::xml_document trackKml(const std::string& path, const tracks::TrackWorkspace& store,
                            const form::StringGrid& gridTrackName, std::string_view separator,
                            const std::string& pushpinHost) {
    pugi::xml_document doc;
    pugi::xml_node document = startDocument(doc, path);
    addPathStyle(document, pushpinHost);
    // Row r of the name grid pairs with trackInfos[r - 1]; the first empty name, or kMaxTracks,
    // ends the list.
    for (int row = 1;
         row <= static_cast<int>(tracks::kMaxTracks) && !gridTrackName.cell(0, row).empty();
         ++row) {
        const tracks::TrackInfo& info = store.trackInfos[static_cast<std::size_t>(row - 1)];
        std::string coordinates;
        // A track's points are the `pointCount` store rows from `firstRow` on.
        for (int r = info.firstRow; r < info.firstRow + info.pointCount; ++r) {
            const auto& cells = store.trackStore;
            // A row with an empty first cell ends this track before its count is reached.
            if (cells.cell(0, r).empty()) {
                break;
            }
            if (!nonZeroPosition(cells.cell(1, r), cells.cell(2, r), separator)) {
                continue;
            }
            // Unlike plans, a track's altitude comes from column 3, converted to a decimal point
            // like the two coordinates.
            coordinates += form::withDecimalPoint(cells.cell(2, r), separator) + "," +
                           form::withDecimalPoint(cells.cell(1, r), separator) + "," +
                           form::withDecimalPoint(cells.cell(3, r), separator) + " ";
        }
        addLinePlacemark(document, info.nameUtf8(), coordinates);
    }
    return doc;
}

pugi::xml_document planKml(const std::string& path, records::PlanStore& plans,
                           std::string_view separator, const std::string& pushpinHost) {
    pugi::xml_document doc;
    pugi::xml_node document = startDocument(doc, path);
    addPathStyle(document, pushpinHost);
    // A device that keeps one plan shows it without the list (which is then
    // hidden and not the plan held): the shown plan is the file's, named as a
    // list would name it.
    if (!plans.views().gridPlanName.enabled()) {
        // With no points, the document holds only the style and no placemark.
        if (plans.planPointCount > 0) {
            addPlanPlacemark(document, "Plan0", plans.views().gridPlan, plans.planPointCount,
                             separator);
        }
        return doc;
    }
    // Plans are listed until the first empty title or kMaxPlans; each uses its own store grid and
    // its point count from planInfos.
    for (int plan = 0; plan < records::kMaxPlans && !plans.listTitle(plan).empty(); ++plan) {
        addPlanPlacemark(document, plans.listTitle(plan), plans.store(plan),
                         plans.planInfos[static_cast<std::size_t>(plan)].points(), separator);
    }
    return doc;
}

pugi::xml_document poiKml(const std::string& path, const form::StringGrid& gridPoi,
                          std::string_view separator, const std::string& iconHost,
                          std::string& error) {
    pugi::xml_document doc;
    pugi::xml_node document = startDocument(doc, path);
    // One style a icon name, with ids "png0", "png1" and so on; a POI's type number picks its
    // style by index.
    for (std::size_t type = 0; type < PoiIconNames.size(); ++type) {
        auto style = document.append_child("Style");
        style.append_attribute("id") = ("png" + std::to_string(type)).c_str();
        addText(style.append_child("IconStyle").append_child("Icon"), "href",
                iconHost + "/mapfiles/kml/shapes/" + std::string(PoiIconNames[type]) + ".png");
    }
    for (int row = 1; row < gridPoi.rowCount() && !gridPoi.cell(0, row).empty(); ++row) {
        const auto type = form::parseCellInteger(gridPoi.cell(3, row));
        // A type that does not parse stops the writing: the result is an empty document, and
        // `error` names the POI's row.
        if (!type) {
            error = "POI " + std::to_string(row) + " has a type that is not a number: \"" +
                    gridPoi.cell(3, row) + "\".";
            return {};
        }
        auto placemark = document.append_child("Placemark");
        addText(placemark, "name", gridPoi.cell(0, row));
        addText(placemark, "styleUrl", "#png" + std::to_string(*type));
        addText(placemark.append_child("Point"), "coordinates",
                form::withDecimalPoint(gridPoi.cell(2, row), separator) + "," +
                    form::withDecimalPoint(gridPoi.cell(1, row), separator) + ",0.0 ");
    }
    return doc;
}

TrackKmlRead readTrackKml(const std::string& path, const pugi::xml_document& doc) {
    TrackKmlRead read;
    const pugi::xml_node root = doc.child("kml");
    // Only a document whose root element is "kml" is read at all.
    if (!root) {
        read.status = {ReadStatus::Kind::Unusable, path + " is not a KML file."};
        return read;
    }
    TrackSet& set = read.tracks;
    std::string error;
    walkPlacemarks(root, 1, kTrackDepth, [&](pugi::xml_node placemark) {
        // After the first error, the walk goes on, but every later placemark is ignored.
        if (!error.empty()) {
            return;
        }
        // Once the set has no room, only placemarks that have a LineString are counted as left
        // out; others are passed over silently.
        if (set.tableFull() || set.full()) {
            if (!placemark.child("LineString").empty()) {
                ++set.leftOut.tracks;
            }
            return;
        }
        const pugi::xml_node name = placemark.child("name");
        tracks::TrackInfo& info = set.startTrack(name ? name.child_value() : "");
        std::vector<Tuple> tuples;
        if (!placemarkTuples(path, placemark, tuples, error)) {
            error += " (track \"" + info.nameUtf8() + "\")";
            info = tracks::TrackInfo{};
            return;
        }
        for (const Tuple& tuple : tuples) {
            // Points past the set's room are only counted; the track is still ended with the
            // points that fit.
            if (set.full()) {
                ++set.leftOut.points;
                continue;
            }
            // A LineString carries no times, so each row gets kNoPointTime. Latitude and longitude
            // keep 5 decimals, altitude 1, and the last two cells are "0".
            set.rows.push_back({std::string(tracks::kNoPointTime),
                                form::formatFixed(tuple.lat, 5, "."),
                                form::formatFixed(tuple.lng, 5, "."),
                                form::formatFixed(tuple.alt, 1, "."), "0", "0"});
        }
        set.endTrack();
    });
    // A parse error decides the status even when some tracks were read; a clean file without a
    // track is Unusable.
    if (!error.empty()) {
        read.status = {ReadStatus::Kind::Damaged, error + "."};
    } else if (set.trackCount == 0) {
        read.status = {ReadStatus::Kind::Unusable, path + " holds no track."};
    }
    return read;
}

PlanKmlRead readPlanKml(const std::string& path, const pugi::xml_document& doc, int room) {
    PlanKmlRead read;
    const pugi::xml_node root = doc.child("kml");
    if (!root) {
        read.status = {ReadStatus::Kind::Unusable, path + " is not a KML file."};
        return read;
    }
    std::string error;
    walkPlacemarks(root, 1, kPlanDepth, [&](pugi::xml_node placemark) {
        if (!error.empty()) {
            return;
        }
        // `room` caps the plans kept; line placemarks beyond it are only counted.
        if (static_cast<int>(read.plans.size()) >= room) {
            if (!placemark.child("LineString").empty()) {
                ++read.plansLeftOut;
            }
            return;
        }
        const pugi::xml_node name = placemark.child("name");
        StagedPlan plan;
        // The title is cut in UTF-16 units to kMultiPlanNameLength and turned back into UTF-8. Any
        // difference from the name as read counts as a shortened title.
        plan.title = name ? form::utf16ToUtf8(form::truncatedUtf16(name.child_value(),
                                                                   records::kMultiPlanNameLength))
                          : "";
        if (name && plan.title != name.child_value()) {
            ++read.titlesShortened;
        }
        std::vector<Tuple> tuples;
        // A plan whose coordinates fail is not added, and the error stops the rest of the file.
        if (!placemarkTuples(path, placemark, tuples, error)) {
            error += " (plan \"" + plan.title + "\")";
            return;
        }
        const std::size_t n = tuples.size();
        // A line with no tuples makes no plan, but a shortened title for it has already been
        // counted.
        if (n == 0) {
            return;
        }
        // Lines of 51 points or more keep every step-th point, with step n/50 rounded up. For n =
        // 120, step = 3 and kept = 40, giving indexes 0, 3, …, 117; for n = 51, step = 2 and kept
        // = 25.
        const std::size_t step = n >= 51 ? (n + 49) / 50 : 1;
        if (step > 1) {
            ++read.plansThinned;
        }
        const std::size_t kept = n / step;
        for (std::size_t i = 0; i < kept; ++i) {
            const Tuple& tuple = tuples[i * step];
            // The first cell holds the point's index in the file's line as text, so a thinned plan
            // shows which points it kept.
            plan.rows.push_back({std::to_string(i * step), form::formatFixed(tuple.lat, 5, "."),
                                 form::formatFixed(tuple.lng, 5, ".")});
        }
        read.plans.push_back(std::move(plan));
    });
    if (!error.empty()) {
        read.status = {ReadStatus::Kind::Damaged, error + "."};
    }
    return read;
}

// Joins a sentence for each non-zero count with line breaks; the result is empty when nothing was
// left out, thinned or cut.
std::string planKmlLeftOutMessage(const PlanKmlRead& read, const std::string& path) {
    std::vector<std::string> parts;
    if (read.plansLeftOut != 0) {
        parts.push_back(records::plansLeftOutMessage(read.plansLeftOut, path));
    }
    if (read.plansThinned != 0) {
        parts.push_back(std::to_string(read.plansThinned) + " plan(s) had more than " +
                        std::to_string(records::kMaxPlanPoints) +
                        " points and now keep every few of them, " +
                        std::to_string(records::kMaxPlanPoints) + " at most.");
    }
    if (read.titlesShortened != 0) {
        parts.push_back(std::to_string(read.titlesShortened) + " plan title(s) were cut to " +
                        std::to_string(records::kMultiPlanNameLength) + " characters.");
    }
    std::string message;
    for (const std::string& part : parts) {
        message += (message.empty() ? "" : "\n") + part;
    }
    return message;
}

}  // namespace tramor::files
