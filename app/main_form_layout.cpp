// The form design: which component sits where, in creation order.
#include <algorithm>
#include <map>

#include "main_form.h"

namespace tramor {

namespace {

// Gives 25 items from -12 to 12. Positive hours get a plus sign, 0 stays 0, and negative hours
// keep the minus from to_string: -12, 0, +5.
std::vector<std::string> timeZoneItems() {
    std::vector<std::string> items;
    for (int hours = -12; hours <= 12; ++hours) {
        items.push_back(hours > 0 ? "+" + std::to_string(hours) : std::to_string(hours));
    }
    return items;
}

// The status line starts right of the page tabs.
constexpr int kStatusLeft = 300;

// One placement: the control, the parent it is put in, and its bounds.
struct Place {
    form::Control& control;
    form::Control& parent;
    int left, top, width, height;
};

// Each control gets its parent before its bounds, in list order.
void place(std::initializer_list<Place> places) {
    for (const Place& p : places) {
        p.control.setParent(p.parent);
        p.control.setBounds(p.left, p.top, p.width, p.height);
    }
}

}  // namespace

// The order matters: resizeClient walks this list expecting each parent before its children. A
// control listed before its parent, or whose parent is not a listed control, is not moved.
void TfmMain::registerComponents() {
    components_ = {
        &pgctlMain, &sheetMap, &webMap,
        // Data page.
        &sheetData, &Label2, &comboLang, &GroupBox17, &chartAltitude, &cbPathAltitude, &cbPathSpeed,
        &cbPathHRM, &GroupBox1, &rbMetric, &rbImperial,
        // Plan page.
        &sheetPlan, &webPlan, &GroupBox13, &btnLoadPlan, &btnStorePlan, &GroupBox16, &btnOpenPlan,
        &btnSavePlan, &gridPlanName, &gridPlan,
        // POI page.
        &sheetPOI, &webPoi, &Label1, &GroupBox14, &btnLoadPOI, &btnStorePoi, &GroupBox15,
        &btnOpenPoi, &btnSavePoi, &comboTimeZone, &gridPoi,
        // Track page.
        &sheetTrack, &Label5, &GroupBox8, &btnDownloadFrTramor, &GroupBox9, &btnOpenTrackFile,
        &btnSaveTrackFile, &GroupBox10, &GroupBox11, &lblStart, &edStartTime, &lblTotal,
        &edTotalTime, &lblEnd, &edEndTime, &GroupBox12, &lblDistance, &edDistance, &lblPoints,
        &edPoints, &Label3, &edMile, &Label4, &btnDrawMap, &btnClearMap, &comboTimeZoneTrk,
        &gridTrackName, &gridTrack, &imgTool,
        // Status page.
        &sheetStatus, &GroupBox3, &lblComPort, &comboPort, &btnAutoFind, &GroupBox4, &lblBackLight,
        &edBackLight, &lblSuspend, &edSuspend, &btnDownloadTramor, &lblTimeZone, &edTimeZoneHome,
        &lblTimeZoneLocal, &edTimeZoneLocal, &lblRoute, &edRoute, &lblUnit, &edUnit, &GroupBox5,
        &lblRecordTime, &edRecordTime, &lblRecordDistance, &edRecordDistance, &btnLogger,
        &lblRecordSpeed, &edRecordSpeed, &lblStorage, &GroupBox6, &btnLoadTrack, &GroupBox7,
        &btnLoadData, &memoData, &edCurrentData, &edAck, &memoLanguage,
        // Pop-up menus.
        &menuPlan, &Modify2, &Delete1, &menuClear, &menuRedraw, &menuTrack, &Modify1, &menuDelete,
        &ClearAll1, &menuPOI, &menuDeletePoi, &menuClearAll, &menuTools, &WriteUIText1, &Exit1,
        &menuPlanName, &MenuItem0, &MenuItem1, &MenuItem2, &MenuItem3,
        // Outside the page control.
        &sbDevice, &sbInternet, &lblStatus, &pbarLoading, &timerShowLogo, &timerCommRead,
        &timerCheck};
}

// Adds the six pages with the page control as their parent. The status page stays reachable only
// in code because its tab is hidden. The track page is shown first.
void TfmMain::designLayout() {
    for (form::TabSheet* sheet :
         {&sheetMap, &sheetData, &sheetPlan, &sheetPOI, &sheetTrack, &sheetStatus}) {
        pgctlMain.addPage(*sheet);
        sheet->setParent(pgctlMain);
    }
    sheetStatus.setTabVisible(false);
    pgctlMain.setBounds(0, 0, clientWidth, clientHeight);
    pgctlMain.setActivePage(sheetTrack);

    place({{webMap, sheetMap, 0, 0, 975, 602}});

    place({{Label2, sheetData, 16, 16, 70, 20},
           {comboLang, sheetData, 90, 12, 180, 24},
           {GroupBox17, sheetData, 8, 48, 959, 472},
           {chartAltitude, GroupBox17, 8, 20, 943, 412},
           {cbPathAltitude, GroupBox17, 16, 440, 140, 22},
           {cbPathSpeed, GroupBox17, 170, 440, 140, 22},
           {cbPathHRM, GroupBox17, 324, 440, 100, 22},
           {GroupBox1, sheetData, 8, 528, 320, 64},
           {rbMetric, GroupBox1, 16, 26, 120, 22},
           {rbImperial, GroupBox1, 160, 26, 120, 22}});
    cbPathAltitude.setChecked(true);
    rbMetric.setChecked(true);
    // The language list starts empty.
    comboLang.setItems({});

    place({{GroupBox13, sheetPlan, 8, 4, 120, 60},
           {btnLoadPlan, GroupBox13, 12, 20, 48, 32},
           {btnStorePlan, GroupBox13, 64, 20, 48, 32},
           {GroupBox16, sheetPlan, 136, 4, 136, 60},
           {btnOpenPlan, GroupBox16, 8, 22, 58, 28},
           {btnSavePlan, GroupBox16, 70, 22, 58, 28},
           {gridPlanName, sheetPlan, 8, 70, 312, 160},
           {gridPlan, sheetPlan, 8, 235, 312, 358},
           {webPlan, sheetPlan, 328, 0, 647, 602}});
    btnLoadPlan.setHint("Download Data From Tramor");
    btnStorePlan.setHint("Upload Data To Tramor");
    // Upload and save stay off until plans are loaded; the load paths turn them on.
    btnStorePlan.setEnabled(false);
    btnSavePlan.setEnabled(false);
    // A disabled name grid is what encodeShownPlans and the plan loaders read as the single-plan
    // layout.
    gridPlanName.setEnabled(false);
    gridPlanName.popupMenu = &menuPlanName;
    gridPlan.popupMenu = &menuPlan;

    place({{GroupBox14, sheetPOI, 8, 4, 120, 60},
           {btnLoadPOI, GroupBox14, 12, 20, 48, 32},
           {btnStorePoi, GroupBox14, 64, 20, 48, 32},
           {GroupBox15, sheetPOI, 136, 4, 136, 60},
           {btnOpenPoi, GroupBox15, 8, 22, 58, 28},
           {btnSavePoi, GroupBox15, 70, 22, 58, 28},
           {Label1, sheetPOI, 8, 76, 70, 20},
           {comboTimeZone, sheetPOI, 90, 72, 80, 24},
           {gridPoi, sheetPOI, 8, 104, 404, 489},
           {webPoi, sheetPOI, 420, 0, 555, 602}});
    btnLoadPOI.setHint("Download Data From Tramor");
    btnStorePoi.setHint("Upload Data To Tramor");
    btnStorePoi.setEnabled(false);
    btnSavePoi.setEnabled(false);
    comboTimeZone.setItems(timeZoneItems());
    gridPoi.popupMenu = &menuPOI;
    // The POI grid shows four columns, matching the four column widths set in anchorControls.
    gridPoi.setShownColCount(4);

    place({{GroupBox8, sheetTrack, 8, 4, 120, 60},
           {btnDownloadFrTramor, GroupBox8, 36, 20, 48, 32},
           {GroupBox9, sheetTrack, 136, 4, 136, 60},
           {btnOpenTrackFile, GroupBox9, 8, 22, 58, 28},
           {btnSaveTrackFile, GroupBox9, 70, 22, 58, 28},
           {Label5, sheetTrack, 290, 26, 70, 20},
           {comboTimeZoneTrk, sheetTrack, 364, 22, 80, 24},
           {imgTool, sheetTrack, 939, 18, 24, 24},
           {gridTrackName, sheetTrack, 8, 70, 420, 190},
           {GroupBox10, sheetTrack, 436, 64, 531, 196},
           {GroupBox11, GroupBox10, 8, 18, 250, 170},
           {lblStart, GroupBox11, 10, 28, 50, 20},
           {edStartTime, GroupBox11, 64, 24, 176, 24},
           {lblEnd, GroupBox11, 10, 66, 50, 20},
           {edEndTime, GroupBox11, 64, 62, 176, 24},
           {lblTotal, GroupBox11, 10, 104, 50, 20},
           {edTotalTime, GroupBox11, 64, 100, 176, 24},
           {GroupBox12, GroupBox10, 266, 18, 257, 170},
           {lblDistance, GroupBox12, 10, 28, 104, 20},
           {edDistance, GroupBox12, 118, 24, 72, 24},
           {Label3, GroupBox12, 194, 28, 50, 20},
           {edMile, GroupBox12, 118, 62, 72, 24},
           {Label4, GroupBox12, 194, 66, 50, 20},
           {lblPoints, GroupBox12, 10, 104, 104, 20},
           {edPoints, GroupBox12, 118, 100, 72, 24},
           {btnDrawMap, GroupBox12, 10, 134, 110, 28},
           {btnClearMap, GroupBox12, 130, 134, 110, 28},
           {gridTrack, sheetTrack, 8, 268, 711, 326}});
    btnDownloadFrTramor.setHint("Download Data From Tramor");
    btnSaveTrackFile.setEnabled(false);
    btnDrawMap.setEnabled(false);
    btnClearMap.setEnabled(false);
    comboTimeZoneTrk.setItems(timeZoneItems());
    // The track summary fields are read-only and start at 0.
    for (form::Edit* edit :
         {&edStartTime, &edEndTime, &edTotalTime, &edPoints, &edDistance, &edMile}) {
        edit->setReadOnly(true);
        edit->setText("0");
    }
    gridTrackName.popupMenu = &menuTrack;
    imgTool.popupMenu = &menuTools;

    place({{GroupBox3, sheetStatus, 8, 8, 300, 80},
           {lblComPort, GroupBox3, 10, 30, 70, 20},
           {comboPort, GroupBox3, 84, 26, 100, 24},
           {btnAutoFind, GroupBox3, 192, 24, 96, 28},
           {GroupBox4, sheetStatus, 8, 96, 300, 250},
           {lblBackLight, GroupBox4, 10, 26, 110, 20},
           {edBackLight, GroupBox4, 124, 22, 100, 24},
           {lblSuspend, GroupBox4, 10, 56, 110, 20},
           {edSuspend, GroupBox4, 124, 52, 100, 24},
           {btnDownloadTramor, GroupBox4, 240, 22, 48, 32},
           {lblTimeZone, GroupBox4, 10, 86, 110, 20},
           {edTimeZoneHome, GroupBox4, 124, 82, 100, 24},
           {lblTimeZoneLocal, GroupBox4, 10, 116, 110, 20},
           {edTimeZoneLocal, GroupBox4, 124, 112, 100, 24},
           {lblRoute, GroupBox4, 10, 146, 110, 20},
           {edRoute, GroupBox4, 124, 142, 100, 24},
           {lblUnit, GroupBox4, 10, 176, 110, 20},
           {edUnit, GroupBox4, 124, 172, 100, 24},
           {GroupBox5, sheetStatus, 316, 8, 300, 170},
           {lblRecordTime, GroupBox5, 10, 26, 120, 20},
           {edRecordTime, GroupBox5, 134, 22, 100, 24},
           {lblRecordDistance, GroupBox5, 10, 56, 120, 20},
           {edRecordDistance, GroupBox5, 134, 52, 100, 24},
           {btnLogger, GroupBox5, 244, 22, 48, 32},
           {lblRecordSpeed, GroupBox5, 10, 86, 120, 20},
           {edRecordSpeed, GroupBox5, 134, 82, 100, 24},
           {lblStorage, GroupBox5, 10, 116, 120, 20},
           {GroupBox6, sheetStatus, 316, 186, 146, 70},
           {btnLoadTrack, GroupBox6, 12, 24, 48, 32},
           {GroupBox7, sheetStatus, 470, 186, 146, 70},
           {btnLoadData, GroupBox7, 12, 24, 48, 32},
           {edCurrentData, sheetStatus, 624, 8, 343, 24},
           {edAck, sheetStatus, 624, 40, 343, 24},
           {memoData, sheetStatus, 624, 72, 343, 520},
           {memoLanguage, sheetStatus, 8, 354, 300, 238}});
    memoLanguage.setVisible(false);

    for (form::MenuItem* item : {&Modify2, &Delete1, &menuClear, &menuRedraw}) {
        menuPlan.addItem(*item);
    }
    for (form::MenuItem* item : {&Modify1, &menuDelete, &ClearAll1}) {
        menuTrack.addItem(*item);
    }
    for (form::MenuItem* item : {&menuDeletePoi, &menuClearAll}) {
        menuPOI.addItem(*item);
    }
    for (form::MenuItem* item : {&WriteUIText1, &Exit1}) {
        menuTools.addItem(*item);
    }
    for (form::MenuItem* item : {&MenuItem0, &MenuItem1, &MenuItem2, &MenuItem3}) {
        menuPlanName.addItem(*item);
    }

    // Both icons sit against the right edge, 20 and 40 pixels in, and stay hidden. The status line
    // runs from 300 to 50 short of the right edge: 650 wide when the client is 1000 wide.
    sbInternet.setBounds(clientWidth - 20, 2, 16, 16);
    sbDevice.setBounds(clientWidth - 40, 2, 16, 16);
    sbInternet.setVisible(false);
    sbDevice.setVisible(false);
    lblStatus.setBounds(kStatusLeft, 2, clientWidth - 50 - kStatusLeft, 18);
    // The progress bar is 400 by 17, centred in the client area.
    pbarLoading.setBounds((clientWidth - 400) / 2, (clientHeight - 17) / 2, 400, 17);
    pbarLoading.setVisible(false);
    anchorControls();
}

// Every page is sized to the smallest client area less 8 and 28, then anchored on all sides. The
// plan and POI grids stretch only vertically. The path checkboxes and the unit box follow the
// bottom edge, and the tool image and icons follow the right edge.
void TfmMain::anchorControls() {
    using namespace form;
    constexpr std::uint8_t kAll = kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom;
    constexpr std::uint8_t kTall = kAnchorLeft | kAnchorTop | kAnchorBottom;
    constexpr std::uint8_t kBottom = kAnchorLeft | kAnchorBottom;
    constexpr std::uint8_t kTopRight = kAnchorTop | kAnchorRight;
    for (TabSheet* sheet : pgctlMain.pages()) {
        sheet->setBounds(0, 0, kSmallestClientWidth - 8, kSmallestClientHeight - 28);
        sheet->setAnchors(kAll);
    }
    for (Control* control :
         std::initializer_list<Control*>{&pgctlMain, &webMap, &GroupBox17, &chartAltitude, &webPlan,
                                         &webPoi, &gridTrack, &memoData}) {
        control->setAnchors(kAll);
    }
    for (Control* control : std::initializer_list<Control*>{&gridPlan, &gridPoi}) {
        control->setAnchors(kTall);
    }
    for (Control* control :
         std::initializer_list<Control*>{&cbPathAltitude, &cbPathSpeed, &cbPathHRM, &GroupBox1}) {
        control->setAnchors(kBottom);
    }
    for (Control* control : std::initializer_list<Control*>{&imgTool, &sbDevice, &sbInternet}) {
        control->setAnchors(kTopRight);
    }
    lblStatus.setAnchors(kAnchorLeft | kAnchorTop | kAnchorRight);
    gridPlan.setColWidths({120, 74, 82});
    gridPoi.setColWidths({134, 72, 82, 96});
}

// One entry per page: the page, then its open, save, download, upload and draw-map buttons. Null
// marks a button the page lacks: the track page has no upload, and the plan and POI pages have no
// draw-map button.
std::vector<TfmMain::PageButtons> TfmMain::pageButtons() {
    return {{&sheetTrack, &btnOpenTrackFile, &btnSaveTrackFile, &btnDownloadFrTramor, nullptr,
             &btnDrawMap},
            {&sheetPlan, &btnOpenPlan, &btnSavePlan, &btnLoadPlan, &btnStorePlan, nullptr},
            {&sheetPOI, &btnOpenPoi, &btnSavePoi, &btnLoadPOI, &btnStorePoi, nullptr}};
}

TfmMain::PageButtons TfmMain::shownPageButtons() {
    const std::vector<PageButtons> pages = pageButtons();
    const auto shown = std::find_if(pages.begin(), pages.end(), [this](const PageButtons& page) {
        return page.sheet == pgctlMain.activePage();
    });
    // Falls back to the first entry, the track page, when the active page is none of the three.
    return shown != pages.end() ? *shown : pages.front();
}

// Each size is raised to the smallest allowed. The null key holds the client area's own growth.
// Each control then follows its parent's growth, and records its own growth for its children. For
// example, widening by 100 gives (100, 0) to the top-level controls, and one anchored on all sides
// passes (100, 0) on in turn.
void TfmMain::resizeClient(int width, int height) {
    width = std::max(width, kSmallestClientWidth);
    height = std::max(height, kSmallestClientHeight);
    // Parents come before their children in creation order, so each control
    // follows what its parent has just grown by.
    std::map<const form::Control*, std::pair<int, int>> grown;
    grown[nullptr] = {width - clientWidth, height - clientHeight};
    for (form::Component* component : components_) {
        // Menus and timers are not controls and are skipped.
        auto* control = dynamic_cast<form::Control*>(component);
        const auto parentGrowth = control != nullptr ? grown.find(control->parent()) : grown.end();
        if (parentGrowth == grown.end()) {
            continue;
        }
        const int width0 = control->width();
        const int height0 = control->height();
        control->followParent(parentGrowth->second.first, parentGrowth->second.second);
        grown[control] = {control->width() - width0, control->height() - height0};
    }
    // The new size is stored last, so the next call's growth is measured from it.
    clientWidth = width;
    clientHeight = height;
}

}  // namespace tramor
