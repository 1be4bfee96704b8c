/*
 * Builds the Qt window that mirrors the form model. The constructor makes a tab widget for the
 * page control and a page widget for each sheet, then a QTimer or widget for each timer and other
 * control. Every widget is recorded in widgets_, so later code can find a control's widget and its
 * parent's widget. Changes flow both ways: follow keeps widgets in step with the model, while tab
 * switches, timer ticks, shortcuts and drops call back into the model, mostly through guarded. The
 * window also keeps the status line beside the last tab, saves and restores its geometry, fills
 * the tool menu, and lets the form decide whether a close or a logout may go ahead.
 */
#include "qt/main_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QMimeData>
#include <QSessionManager>
#include <QShortcut>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

#include "open_files.h"
#include "qt/bindings.h"
#include "qt/focus_order.h"
#include "qt/input_refusal.h"
#include "qt/map_track_focus.h"
#include "qt/painting_clock.h"
#include "qt/picture_files.h"
#include "qt/stats_panel.h"
#include "qt/track_chart.h"
#include "qt/track_selection.h"

namespace tramor::qt {

namespace {

// The geometry is stored under this key as base64 text.
constexpr const char* kGeometrySetting = "WindowGeometry";
// A web view brought to the front shows its page this much later.
constexpr int kWebViewShowMs = 500;

// The local files of a drag that the pages open; empty when it carries none.
QStringList pageFiles(const QMimeData* data) {
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && opensOnAPage(url.toLocalFile().toStdString())) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

// Puts an item of the tools menu above its last item, Exit.
QAction* insertAboveExit(QMenu& menu, QAction* item) {
    const QList<QAction*> items = menu.actions();
    // The new item goes before the last action. On an empty menu, insertAction with nullptr
    // appends the item.
    menu.insertAction(items.isEmpty() ? nullptr : items.last(), item);
    return item;
}

QAction* addAboveExit(QMenu& menu, const QString& text) {
    // The action is parented to the menu, so it is destroyed together with the menu.
    return insertAboveExit(menu, new QAction(text, &menu));
}

}  // namespace

MainWindow::MainWindow(TfmMain& form, QWidget* parent)
    : QWidget(parent), form_(form), recent_(form.settings) {
    setAcceptDrops(true);
    setObjectName("fmMain");
    follow(form_.fmMain, this,
           [this] { setWindowTitle(QString::fromStdString(form_.fmMain.caption())); });
    setMinimumSize(TfmMain::kSmallestClientWidth, TfmMain::kSmallestClientHeight);
    // This size from the form holds only until restoreWindowGeometry applies a saved geometry.
    resize(form_.clientWidth, form_.clientHeight);
    // The page control and its sheets are built first, so controls placed on a sheet find their
    // parent in widgets_.
    buildPages();
    // A control whose parent has no widget yet is placed on the window itself. This loop therefore
    // relies on parents coming before their children in components().
    for (form::Component* component : form_.components()) {
        if (auto* timer = dynamic_cast<form::Timer*>(component)) {
            bindTimer(*timer);
            continue;
        }
        auto* control = dynamic_cast<form::Control*>(component);
        // Skips the page control and its sheets, which buildPages already made.
        if (control == nullptr || widgets_.contains(control)) {
            continue;
        }
        // When createBoundWidget returns null, the control gets no entry. Any later widgets_.at on
        // that control would throw std::out_of_range.
        if (QWidget* widget = createBoundWidget(*control, parentWidgetOf(*control))) {
            widgets_[control] = widget;
        }
    }
    // These helpers need widgets that exist only after the loop, which is why they come here.
    new StatsPanel(form_, *widgets_.at(&form_.gridTrack));
    selectSeveralTracks(*qobject_cast<QTableView*>(widgets_.at(&form_.gridTrackName)), form_,
                        focus_);
    new TrackChart(form_, *qobject_cast<ChartView*>(widgets_.at(&form_.chartAltitude)), focus_,
                   *widgets_.at(&form_.cbPathHRM));
    new MapTrackFocus(form_, focus_, *widgets_.at(&form_.gridTrack), this);
    // Controls outside the page control sit above it.
    for (form::Control* control : {static_cast<form::Control*>(&form_.sbDevice),
                                   static_cast<form::Control*>(&form_.sbInternet),
                                   static_cast<form::Control*>(&form_.lblStatus),
                                   static_cast<form::Control*>(&form_.pbarLoading)}) {
        widgets_.at(control)->raise();
    }
    // Focus order is set after every widget exists, so every widget takes part in it.
    orderFocusByReading(*this);
    restoreWindowGeometry();
    markDeviceControls();
    addShortcuts();
    // Each item goes just above Exit, so the menu ends as: offline map, save map, recent files,
    // Exit.
    attachPopupMenu(*form_.imgTool.popupMenu, widgets_.at(&form_.imgTool), [this](QMenu& menu) {
        addOfflineMapItem(menu);
        addSaveMapItem(menu);
        addRecentFiles(menu);
    });
    // Cancel at start-up and Exit close the window as its close box does, so
    // it keeps its size and place and asks about unsaved work.
    form_.onTerminate = [this] { QTimer::singleShot(0, this, [this] { closeOnRequest(*this); }); };
    askAtLogout();
    followTabBar();
}

void MainWindow::askAtLogout() {
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        // With nothing unsaved, or with a session that cannot ask the user, the logout goes ahead
        // untouched.
        if (form_.unsavedWork().empty() || !manager.allowsInteraction()) {
            return;
        }
        const bool mayEnd = form_.mayClose();
        // The other programs are released after the user has answered. cancel then stops the
        // logout only when the form refused to close.
        manager.release();
        if (!mayEnd) {
            manager.cancel();
        }
    });
}

void MainWindow::followTabBar() {
    // The filter catches the tab bar's Resize and Move events, so the status line follows the
    // tabs.
    pages_->tabBar()->installEventFilter(this);
    placeStatusLine();
}

void MainWindow::placeStatusLine() {
    // The status line starts after the last tab, whatever the tabs' texts.
    constexpr int kGap = 12;
    // The tab bar's geometry is relative to the tab widget, so the widget's position is added to
    // get window coordinates. For example, with tabs ending at x=300 the label starts at 312; with
    // sbDevice at 600 it ends at 594, giving a width of 282.
    const QRect tabs = pages_->tabBar()->geometry().translated(pages_->pos());
    const int left = tabs.right() + kGap;
    const int right = form_.sbDevice.left() - kGap / 2;
    // The label is updated only when its place really changed.
    if (left != form_.lblStatus.left() || right - left != form_.lblStatus.width()) {
        form_.lblStatus.setLeft(left);
        // The width is clamped at 0 for the case where the tabs reach past the device box.
        form_.lblStatus.setWidth(std::max(0, right - left));
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pages_->tabBar() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeStatusLine();
    }
    // The filter never consumes the event; it only observes it.
    return QWidget::eventFilter(watched, event);
}

// Every path is passed on to openOnTheirPages. Only existing files that a page opens are added to
// the recent files.
void MainWindow::openFiles(const QStringList& paths) {
    std::vector<std::string> files;
    for (const QString& path : paths) {
        files.push_back(path.toStdString());
        if (opensOnAPage(path.toStdString()) && QFileInfo::exists(path)) {
            recent_.add(path);
        }
    }
    guarded(this, [this, &files] { openOnTheirPages(form_, files); });
}

void MainWindow::openOnceStarted(const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    // The handler keeps its own copy of the paths. The shot defers opening until after the form's
    // start-up code returns.
    form_.onStarted = [this, paths] {
        QTimer::singleShot(0, this, [this, paths] { openFiles(paths); });
    };
}

void MainWindow::addPage(QWidget* page, const QString& title) {
    // Extra pages get indices past the form's sheets, so the currentChanged handler does not
    // report them to the model.
    pages_->addTab(page, title);
}

void MainWindow::addRecentFiles(QMenu& menu) {
    QMenu* recent = new QMenu(tr("Recent files"), &menu);
    insertAboveExit(menu, recent->menuAction());
    const QStringList files = recent_.list();
    // The submenu stays visible but is disabled when there are no recent files. Each file is
    // captured by value for its own action.
    recent->setEnabled(!files.isEmpty());
    for (const QString& file : files) {
        connect(recent->addAction(file), &QAction::triggered, this,
                [this, file] { openFiles({file}); });
    }
}

void MainWindow::addOfflineMapItem(QMenu& menu) {
    // No offline map item is offered until a tile source is set.
    if (tiles_ == nullptr) {
        return;
    }
    connect(addAboveExit(menu, tr("Offline map file...")), &QAction::triggered, this,
            [this] { chooseOfflineMap(); });
}

void MainWindow::chooseOfflineMap() {
    form::FileDialogOptions options;
    options.filter = "MBTiles map files|*.mbtiles|All files|*";
    const std::optional<std::string> path = form_.dialogs.openFileName(options);
    if (!path) {
        return;
    }
    // An empty string from useOfflineMap means the map was taken; otherwise the text is shown as
    // an error.
    const std::string error = tiles_->useOfflineMap(*path);
    if (!error.empty()) {
        form_.dialogs.messageBox(error, form_.fmMain.caption(), form::MessageButtons::Ok);
    }
}

void MainWindow::addSaveMapItem(QMenu& menu) {
    connect(addAboveExit(menu, tr("Save map as PNG...")), &QAction::triggered, this,
            [this] { saveMapPicture(); });
}

void MainWindow::saveMapPicture() {
    form::FileDialogOptions options;
    options.filter = "PNG pictures|*.png";
    options.defaultExtension = "png";
    options.fileName = "map.png";
    const std::optional<std::string> path = form_.dialogs.saveFileName(options);
    if (!path) {
        return;
    }
    // When another page is shown, the map page is brought to the front. A local loop then waits
    // kWebViewShowMs with user input excluded, so the web view has painted before its picture is
    // taken.
    if (form_.pgctlMain.activePage() != &form_.sheetMap) {
        form_.pgctlMain.setActivePage(form_.sheetMap);
        QEventLoop painting;
        QTimer::singleShot(kWebViewShowMs, &painting, &QEventLoop::quit);
        painting.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const std::string error =
        saveViewPicture(*widgets_.at(&form_.webMap), QString::fromStdString(*path));
    if (!error.empty()) {
        form_.dialogs.messageBox(error, form_.fmMain.caption(), form::MessageButtons::Ok);
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Accepting only drags that carry page files makes the drop cursor show refusal for everything
    // else.
    if (!pageFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList files = pageFiles(event->mimeData());
    if (files.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    openFiles(files);
}

void MainWindow::markDeviceControls() {
    for (form::Button* button :
         {&form_.btnLoadPlan, &form_.btnStorePlan, &form_.btnDownloadFrTramor, &form_.btnLoadPOI,
          &form_.btnStorePoi, &form_.btnLoadTrack, &form_.btnLoadData, &form_.btnDownloadTramor,
          &form_.btnLogger, &form_.btnAutoFind}) {
        // Marks these buttons as starting device work, using the same property that the download
        // and upload shortcuts get below.
        widgets_.at(button)->setProperty(kStartsDeviceWork, true);
    }
}

void MainWindow::addShortcuts() {
    using Buttons = TfmMain::PageButtons;
    // Each pair names, through a member pointer, which button slot of a page the key presses.
    // Ctrl+Q stands apart and closes the window.
    const std::pair<QKeySequence, form::Button * Buttons::*> keys[] = {
        {QKeySequence::Open, &Buttons::open},
        {QKeySequence::Save, &Buttons::save},
        {QKeySequence(Qt::CTRL | Qt::Key_D), &Buttons::download},
        {QKeySequence(Qt::CTRL | Qt::Key_U), &Buttons::upload},
        {QKeySequence(Qt::CTRL | Qt::Key_M), &Buttons::draw}};
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated, this,
            [this] { closeOnRequest(*this); });
    for (const auto& [sequence, which] : keys) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setProperty(kStartsDeviceWork,
                              which == &Buttons::download || which == &Buttons::upload);
        connect(shortcut, &QShortcut::activated, this, [this, which] { pressOnShownPage(which); });
        const QString text = sequence.toString(QKeySequence::NativeText);
        // Every page's matching button gets the key's native text in its tooltip.
        for (const TfmMain::PageButtons& page : form_.pageButtons()) {
            if (form::Button* button = page.*which) {
                QWidget* widget = widgets_.at(button);
                widget->setProperty(kShortcutProperty, text);
                showToolTip(*button, widget);
            }
        }
    }
}

void MainWindow::pressOnShownPage(form::Button* TfmMain::PageButtons::*which) {
    const TfmMain::PageButtons page = form_.shownPageButtons();
    // A page without this button ignores the key.
    form::Button* button = page.*which;
    if (button == nullptr) {
        return;
    }
    form_.pgctlMain.setActivePage(*page.sheet);
    // The shortcut goes through the widget's click(), so the button's own handlers run;
    // QAbstractButton::click does nothing on a disabled button.
    if (auto* widget = qobject_cast<QAbstractButton*>(widgets_.at(button))) {
        widget->click();
    }
}

void MainWindow::restoreWindowGeometry() {
    // Without settings nothing is restored. An empty or invalid stored value makes restoreGeometry
    // fail, leaving the size from the form.
    if (form_.settings == nullptr) {
        return;
    }
    restoreGeometry(
        QByteArray::fromBase64(QByteArray::fromStdString(form_.settings->read(kGeometrySetting))));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    // The form learns each new client size before the base class handles the event.
    form_.resizeClient(width(), height());
    QWidget::resizeEvent(event);
}

// Searches linearly and returns the first component with that name, or null when none matches.
QWidget* MainWindow::widgetFor(const std::string& name) const {
    for (const auto& [component, widget] : widgets_) {
        if (component->name() == name) {
            return widget;
        }
    }
    return nullptr;
}

QWidget* MainWindow::parentWidgetOf(const form::Control& control) const {
    const auto found = widgets_.find(control.parent());
    // A control without a parent, or with a parent that has no widget, goes on the window itself.
    return found == widgets_.end() ? const_cast<MainWindow*>(this) : found->second;
}

void MainWindow::buildPages() {
    pages_ = new QTabWidget(this);
    bindControl(form_.pgctlMain, pages_);
    widgets_[&form_.pgctlMain] = pages_;
    for (form::TabSheet* sheet : form_.pgctlMain.pages()) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromStdString(sheet->name()));
        const int index = pages_->addTab(page, QString::fromStdString(sheet->caption()));
        widgets_[sheet] = page;
        // The captured index stays valid because tabs are only ever appended, never removed or
        // reordered.
        follow(*sheet, page, [this, sheet, index] {
            pages_->setTabText(index, QString::fromStdString(sheet->caption()));
            pages_->setTabVisible(index, sheet->tabVisible());
            // Ctrl+Tab passes over disabled pages only; a page without a tab is one.
            pages_->setTabEnabled(index, sheet->tabVisible());
        });
    }
    // Shows the model's active page. An active page that is not among the sheets leaves the
    // current tab as it is.
    follow(form_.pgctlMain, pages_, [this] {
        const auto& sheets = form_.pgctlMain.pages();
        const auto found = std::find(sheets.begin(), sheets.end(), form_.pgctlMain.activePage());
        if (found != sheets.end()) {
            pages_->setCurrentIndex(static_cast<int>(found - sheets.begin()));
        }
    });
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        const auto& sheets = form_.pgctlMain.pages();
        // Only indices of the form's own sheets reach the model. Pages added through addPage, and
        // -1 for no tab, are ignored.
        if (index >= 0 && index < static_cast<int>(sheets.size())) {
            guarded(this, [this, &sheets, index] {
                form_.pgctlMain.setActivePage(*sheets[static_cast<std::size_t>(index)]);
            });
        }
    });
}

void MainWindow::bindTimer(form::Timer& timer) {
    auto* qtimer = new QTimer(this);
    follow(timer, qtimer, [qtimer, &timer] {
        qtimer->setInterval(timer.interval());
        // The timer is started only when it is not already running, and stopped whenever the model
        // disables it.
        if (timer.enabled() && !qtimer->isActive()) {
            qtimer->start();
        } else if (!timer.enabled()) {
            qtimer->stop();
        }
    });
    connect(qtimer, &QTimer::timeout, this, [this, &timer] {
        // A tick during a pause of a device sequence would start other work in it.
        if (PaintingClock::pausing()) {
            return;
        }
        guarded(
            this, [&timer] { timer.fire(); }, Cursor::Unchanged);
    });
}

MainWindow::~MainWindow() {
    // Clears the callbacks that capture this window, so the form cannot call into it after it is
    // destroyed.
    form_.onTerminate = nullptr;
    form_.onStarted = nullptr;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    bool mayClose = false;
    guarded(
        this, [this, &mayClose] { mayClose = form_.mayClose(); }, Cursor::Unchanged);
    if (!mayClose) {
        // Ignoring the event keeps the window open when the form refuses to close.
        event->ignore();
        return;
    }
    if (form_.settings != nullptr) {
        // The geometry is saved only when the close goes ahead, so a refused close leaves the
        // stored value untouched.
        form_.settings->write(kGeometrySetting, saveGeometry().toBase64().toStdString());
    }
    form_.FormClose();
    QWidget::closeEvent(event);
}

}  // namespace tramor::qt
