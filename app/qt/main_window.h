#pragma once

#include <QTabWidget>
#include <QWidget>
#include <map>

#include "main_form.h"
#include "qt/recent_files.h"
#include "qt/tile_source.h"
#include "qt/track_focus.h"

namespace tramor::qt {

// The main window: one widget for every visible component of the form, laid
// out as the form design places them, and a QTimer for every timer.
class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(TfmMain& form, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The files last opened or saved, kept in the form's settings.
    RecentFiles& recentFiles() { return recent_; }

    // Opens the files on the pages of their kinds and keeps them as recent files.
    void openFiles(const QStringList& paths);
    // Opens the files (named on the command line) once start-up is through.
    void openOnceStarted(const QStringList& paths);

    // Adds "Offline map file..." to the tools menu: an MBTiles file as the map of the pages.
    void offerOfflineMaps(TileSource& tiles) { tiles_ = &tiles; }

    // Adds a page of a new capability, with its tab after the form's pages.
    void addPage(QWidget* page, const QString& title);

    // The selected tracks and the point that the chart, the map and the point grid share.
    TrackFocus& trackFocus() { return focus_; }

    // The widget that shows the component of that name, or null.
    QWidget* widgetFor(const std::string& name) const;

  protected:
    // Closing the window asks about unsaved work, keeps the window's size and
    // place and releases the device libraries.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The grids, maps and chart take what the window grows by.
    void resizeEvent(QResizeEvent* event) override;
    // Track, plan and POI files dropped on the window open on their pages.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QWidget* parentWidgetOf(const form::Control& control) const;
    void buildPages();
    void bindTimer(form::Timer& timer);
    // The size and place the window had when it was last closed.
    void restoreWindowGeometry();
    // Ctrl+O, Ctrl+S, Ctrl+D, Ctrl+U and Ctrl+M press Open, Save, download,
    // upload and Draw of the page shown.
    void addShortcuts();
    // Marks the controls that start device work, which a pause always refuses.
    void markDeviceControls();
    // The recent files below the items of the tools menu.
    void addRecentFiles(QMenu& menu);
    void addOfflineMapItem(QMenu& menu);
    void chooseOfflineMap();
    void addSaveMapItem(QMenu& menu);
    // Asks for a file and writes the Map page's view into it as a PNG picture.
    void saveMapPicture();
    void pressOnShownPage(form::Button* TfmMain::PageButtons::*which);
    // A logout of the desktop asks about unsaved work as closing does.
    void askAtLogout();
    // The status line keeps to the right of the page tabs.
    void followTabBar();
    void placeStatusLine();

    TfmMain& form_;
    RecentFiles recent_;
    TileSource* tiles_ = nullptr;
    QTabWidget* pages_ = nullptr;
    TrackFocus focus_;
    std::map<const form::Component*, QWidget*> widgets_;
};

}  // namespace tramor::qt
