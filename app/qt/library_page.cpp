#include "qt/library_page.h"

#include <qcustomplot.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdlib>
#include <functional>
#include <limits>

#include "files/track_formats.h"
#include "files/track_sink.h"
#include "library/shown_tracks.h"
#include "library/track_files.h"
#include "qt/bindings.h"
#include "qt/conversions.h"
#include "stats/time_text.h"
#include "stats/units.h"
#include "tracks/track_workspace.h"

namespace tramor::qt {

namespace {

using namespace std::chrono;

enum Column { kDate, kName, kDistance, kDuration, kAscent, kColumnCount };

// The role that holds what a column sorts by, and the one of a row's track ID.
constexpr int kSortRole = Qt::UserRole;
constexpr int kIdRole = Qt::UserRole + 1;

// The instant a day starts, shown `timeZoneHours` ahead of UTC.
sys_seconds dayStart(const QDate& date, int timeZoneHours) {
    const year_month_day day{year{date.year()}, month{static_cast<unsigned>(date.month())},
                             std::chrono::day{static_cast<unsigned>(date.day())}};
    return sys_seconds{sys_days{day}} - hours{timeZoneHours};
}

QStandardItem* cell(const QString& text, const QVariant& sortValue) {
    auto* item = new QStandardItem(text);
    item->setData(sortValue, kSortRole);
    item->setEditable(false);
    if (sortValue.typeId() != QMetaType::QString) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return item;
}

QPushButton* button(const QString& text, const QString& name, QWidget* owner,
                    const std::function<void()>& act) {
    auto* pushed = new QPushButton(text);
    pushed->setObjectName(name);
    QObject::connect(pushed, &QPushButton::clicked, owner, [owner, act] { guarded(owner, act); });
    return pushed;
}

}  // namespace

LibraryPage::LibraryPage(TfmMain& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName("libraryPage");
    renameDialog_.setCaption("Rename track");
    renameDialog_.lblPlanTitle.setCaption("Name");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    message_ = new QLabel;
    message_->setObjectName("libraryMessage");
    message_->setWordWrap(true);
    chooseFile_ = button("Choose library file...", "libraryChooseFile", this,
                         [this] { chooseLibraryFile(); });
    top->addWidget(message_, 1);
    top->addWidget(chooseFile_);
    layout->addLayout(top);
    layout->addWidget(buildFilters());
    auto* middle = new QHBoxLayout;
    middle->addWidget(buildTable(), 3);
    middle->addWidget(buildTotals(), 2);
    layout->addLayout(middle, 1);
    layout->addWidget(buildActions());
    connect(&import_, &LibraryImport::progressed, this, [this](int done, int total) {
        tell("Adding files to the library: " + std::to_string(done) + " of " +
             std::to_string(total) + " done.");
    });
    connect(&import_, &LibraryImport::finished, this,
            [this](const ImportTally& tally) { importFinished(tally); });
    follow(form_.rbImperial, this, [this] { refresh(); });
    form_.onTracksDownloaded = [this] { keepDownload(); };
    const std::string chosen = form_.settings ? form_.settings->read(kLibraryFileSetting) : "";
    openLibrary(!chosen.empty() ? chosen
                                : library::defaultLibraryPath(std::getenv("XDG_DATA_HOME"),
                                                              std::getenv("HOME")));
}

LibraryPage::~LibraryPage() {
    form_.onTracksDownloaded = nullptr;
}

QWidget* LibraryPage::buildFilters() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // A date bounds the list while its box is checked; editing the date checks it.
    const auto dateField = [this, layout](const QString& caption, const QString& name,
                                          QCheckBox*& bounded) {
        bounded = new QCheckBox(caption);
        bounded->setObjectName(name + "On");
        auto* field = new QDateEdit(QDate::currentDate());
        field->setObjectName(name);
        field->setDisplayFormat("yyyy-MM-dd");
        field->setCalendarPopup(true);
        connect(bounded, &QCheckBox::toggled, this, [this] { refresh(); });
        connect(field, &QDateEdit::dateChanged, this, [this, bounded] {
            if (bounded->isChecked()) {
                refresh();
            } else {
                bounded->setChecked(true);
            }
        });
        layout->addWidget(bounded);
        layout->addWidget(field);
        return field;
    };
    from_ = dateField("From", "libraryFrom", fromOn_);
    to_ = dateField("To", "libraryTo", toOn_);
    text_ = new QLineEdit;
    text_->setObjectName("libraryText");
    text_->setPlaceholderText("Name contains");
    text_->setClearButtonEnabled(true);
    connect(text_, &QLineEdit::textChanged, this, [this] { refresh(); });
    layout->addWidget(new QLabel("Name"));
    layout->addWidget(text_, 1);
    return row;
}

QWidget* LibraryPage::buildTable() {
    table_ = new QTableView;
    table_->setObjectName("libraryTracks");
    tracks_ = new QStandardItemModel(0, kColumnCount, this);
    auto* sorted = new QSortFilterProxyModel(this);
    sorted->setSourceModel(tracks_);
    sorted->setSortRole(kSortRole);
    table_->setModel(sorted);
    table_->setSortingEnabled(true);
    table_->sortByColumn(kDate, Qt::DescendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    connect(table_, &QTableView::doubleClicked, this,
            [this] { guarded(this, [this] { openSelected(); }); });
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showTrackMenu(at); });
    return table_;
}

void LibraryPage::showTrackMenu(const QPoint& at) {
    const QModelIndex index = table_->indexAt(at);
    if (!library_ || !index.isValid()) {
        return;
    }
    // The menu acts on the tracks chosen; a right-click outside them chooses
    // the track under it alone.
    if (!table_->selectionModel()->isRowSelected(index.row(), {})) {
        table_->selectRow(index.row());
    }
    QMenu menu(table_);
    for (QPushButton* action : actions_) {
        connect(menu.addAction(action->text()), &QAction::triggered, action, &QPushButton::click);
    }
    menu.exec(table_->viewport()->mapToGlobal(at));
}

QWidget* LibraryPage::buildTotals() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* choice = new QHBoxLayout;
    period_ = new QComboBox;
    period_->setObjectName("libraryPeriod");
    period_->addItems({"Week", "Month", "Year"});
    period_->setCurrentIndex(1);
    connect(period_, &QComboBox::currentIndexChanged, this, [this] { showTotals(); });
    choice->addWidget(new QLabel("Totals of all tracks per"));
    choice->addWidget(period_);
    choice->addStretch(1);
    layout->addLayout(choice);
    totals_ = new QTableWidget(0, 4);
    totals_->setObjectName("libraryTotals");
    totals_->verticalHeader()->hide();
    totals_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    totals_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(totals_, 1);
    chart_ = new QCustomPlot;
    chart_->setObjectName("libraryChart");
    chart_->setMinimumHeight(160);
    new QCPBars(chart_->xAxis, chart_->yAxis);
    layout->addWidget(chart_, 1);
    return box;
}

QWidget* LibraryPage::buildActions() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    actions_ = {button("Open", "libraryOpen", this, [this] { openSelected(); }),
                button("Rename...", "libraryRename", this, [this] { renameSelected(); }),
                button("Delete", "libraryDelete", this, [this] { deleteSelected(); }),
                button("Export...", "libraryExport", this, [this] { exportSelected(); })};
    for (QPushButton* action : actions_) {
        layout->addWidget(action);
    }
    layout->addStretch(1);
    addFile_ = button("Add file...", "libraryAddFile", this, [this] { addChosenFiles(); });
    addShown_ = button("Add shown tracks", "libraryAddShown", this,
                       [this] { keepShownTracks({"the Track page"}); });
    layout->addWidget(addFile_);
    layout->addWidget(addShown_);
    return row;
}

void LibraryPage::openLibrary(const std::string& path) {
    path_ = path;
    library::Opened opened = library::Library::open(path);
    library_ = std::move(opened.library);
    const bool usable = library_ != nullptr;
    chooseFile_->setVisible(!usable);
    for (QPushButton* action : actions_) {
        action->setEnabled(usable);
    }
    addFile_->setEnabled(usable && !importing());
    addShown_->setEnabled(usable);
    tell(usable ? "Library: " + path : opened.error + " Choose another file.");
    refresh();
}

void LibraryPage::chooseLibraryFile() {
    form::FileDialogOptions options;
    options.filter = "Track libraries|*.sqlite|All files|*";
    options.defaultExtension = "sqlite";
    options.confirmReplace = false;
    const std::optional<std::string> path = form_.dialogs.saveFileName(options);
    if (!path) {
        return;
    }
    openLibrary(*path);
    if (library_ && form_.settings != nullptr) {
        form_.settings->write(kLibraryFileSetting, *path);
    }
}

QString LibraryPage::statusText() const {
    return message_->text();
}

void LibraryPage::tell(const std::string& text) {
    message_->setText(qs(text));
}

void LibraryPage::refuse(const std::string& error) {
    tell(error);
    form_.dialogs.messageBox(error, form_.fmMain.caption(), form::MessageButtons::Ok);
}

bool LibraryPage::imperial() const {
    return form_.rbImperial.checked();
}

library::ListFilter LibraryPage::filter() const {
    library::ListFilter filter;
    const int zone = form_.process.timeZoneHours;
    if (fromOn_->isChecked()) {
        filter.from = dayStart(from_->date(), zone);
    }
    if (toOn_->isChecked()) {
        filter.to = dayStart(to_->date().addDays(1), zone);
    }
    filter.text = text_->text().toStdString();
    return filter;
}

void LibraryPage::refresh() {
    showList();
    showTotals();
}

void LibraryPage::showList() {
    tracks_->removeRows(0, tracks_->rowCount());
    const bool miles = imperial();
    tracks_->setHorizontalHeaderLabels({"Date", "Name", miles ? "Distance (mi)" : "Distance (km)",
                                        "Duration", miles ? "Ascent (ft)" : "Ascent (m)"});
    if (!library_) {
        return;
    }
    const auto listed = library_->list(filter());
    if (!listed.ok()) {
        tell(listed.error);
        return;
    }
    const int zone = form_.process.timeZoneHours;
    for (const library::TrackSummary& track : listed.value) {
        const double distance = track.distanceM / 1000;
        const double shownDistance = miles ? stats::kilometresToMiles(distance) : distance;
        const double ascent = miles ? stats::metresToFeet(track.ascentM) : track.ascentM;
        QList<QStandardItem*> row{
            cell(track.start ? qs(stats::localMinuteText(*track.start, zone)) : "-",
                 QVariant::fromValue(track.start ? track.start->time_since_epoch().count()
                                                 : std::numeric_limits<qint64>::min())),
            cell(qs(track.name), qs(track.name).toLower()),
            cell(QString::number(shownDistance, 'f', 2), shownDistance),
            cell(qs(stats::durationText(track.duration)),
                 QVariant::fromValue(track.duration.count())),
            cell(QString::number(ascent, 'f', 0), ascent)};
        row.front()->setData(QVariant::fromValue(track.id), kIdRole);
        tracks_->appendRow(row);
    }
    table_->resizeColumnToContents(kDate);
}

void LibraryPage::showTotals() {
    const bool miles = imperial();
    totals_->setRowCount(0);
    totals_->setHorizontalHeaderLabels(
        {period_->currentText(), "Tracks", miles ? "Distance (mi)" : "Distance (km)", "Time"});
    auto* bars = static_cast<QCPBars*>(chart_->plottable(0));
    QVector<double> keys;
    QVector<double> values;
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    if (library_) {
        const auto period = static_cast<library::Period>(period_->currentIndex());
        const auto totals = library_->totals(period, form_.process.timeZoneHours);
        if (!totals.ok()) {
            tell(totals.error);
        }
        const std::vector<library::PeriodTotal> none;
        const std::vector<library::PeriodTotal>& shown = totals.ok() ? totals.value : none;
        totals_->setRowCount(static_cast<int>(shown.size()));
        for (int row = 0; row < static_cast<int>(shown.size()); ++row) {
            const library::PeriodTotal& total = shown[static_cast<std::size_t>(row)];
            const double km = total.distanceM / 1000;
            const double distance = miles ? stats::kilometresToMiles(km) : km;
            const QStringList texts{qs(total.period), QString::number(total.tracks),
                                    QString::number(distance, 'f', 1),
                                    qs(stats::durationText(total.duration))};
            for (int column = 0; column < texts.size(); ++column) {
                auto* item = new QTableWidgetItem(texts[column]);
                if (column > 0) {
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                }
                totals_->setItem(row, column, item);
            }
            keys << row;
            values << distance;
            ticker->addTick(row, qs(total.period));
        }
    }
    bars->setData(keys, values);
    chart_->xAxis->setTicker(ticker);
    chart_->xAxis->setTickLabelRotation(keys.size() > 6 ? 60 : 0);
    chart_->yAxis->setLabel(miles ? "mi" : "km");
    chart_->rescaleAxes();
    chart_->xAxis->setRange(-1, std::max<double>(keys.size(), 1));
    chart_->yAxis->setRangeLower(0);
    chart_->replot();
}

std::vector<std::int64_t> LibraryPage::selectedIds() const {
    std::vector<std::int64_t> ids;
    const QAbstractItemModel* shown = table_->model();
    for (int row = 0; row < shown->rowCount(); ++row) {
        if (table_->selectionModel()->isRowSelected(row, {})) {
            ids.push_back(shown->index(row, kDate).data(kIdRole).toLongLong());
        }
    }
    return ids;
}

void LibraryPage::openSelected() {
    const std::vector<std::int64_t> ids = selectedIds();
    if (!library_ || ids.empty()) {
        return;
    }
    // As a file opens: read whole first, so a failure leaves the held tracks as they are.
    files::TrackSet set;
    files::TrackSetSink sink(set, form_.process.timeZoneHours);
    const std::string error = library::writeStoredTracks(*library_, ids, sink);
    if (!error.empty()) {
        refuse(error);
        return;
    }
    form_.tell("");
    form_.pgctlMain.setActivePage(form_.sheetTrack);
    form_.trackWorkspace.ReplaceStore(set.infos, std::move(set.rows));
    form_.RebuildChartSeries();
    const std::string leftOut = tracks::leftOutMessage(set.leftOut, "the chosen library tracks");
    if (!leftOut.empty()) {
        form_.dialogs.notice(leftOut, form_.fmMain.caption());
    }
}

void LibraryPage::renameSelected() {
    const std::vector<std::int64_t> ids = selectedIds();
    if (!library_ || ids.size() != 1) {
        tell("Choose one track to rename.");
        return;
    }
    const auto track = library_->track(ids.front());
    renameDialog_.edPlanTitle.setText(track.ok() ? track.value.name : "");
    if (form_.dialogs.showModal(renameDialog_) != form::ModalResult::Ok) {
        return;
    }
    const std::string error = library_->rename(ids.front(), renameDialog_.edPlanTitle.text());
    if (!error.empty()) {
        refuse(error);
        return;
    }
    refresh();
}

void LibraryPage::deleteSelected() {
    const std::vector<std::int64_t> ids = selectedIds();
    if (!library_ || ids.empty()) {
        return;
    }
    const std::string question = "Delete " + std::to_string(ids.size()) +
                                 " track(s) from the library? They cannot be brought back.";
    if (form_.dialogs.messageBox(question, form_.fmMain.caption(), form::MessageButtons::YesNo) !=
        form::MessageAnswer::Yes) {
        return;
    }
    const std::string error = library_->remove(ids);
    if (!error.empty()) {
        refuse(error);
        return;
    }
    tell("Deleted " + std::to_string(ids.size()) + " track(s) from the library.");
    refresh();
}

void LibraryPage::exportSelected() {
    const std::vector<std::int64_t> ids = selectedIds();
    if (!library_ || ids.empty()) {
        return;
    }
    form::FileDialogOptions options;
    options.filter = files::trackFileFilter(files::Formats::Streamed);
    options.defaultExtension = "gpx";
    const std::optional<std::string> path = form_.dialogs.saveFileName(options);
    if (!path) {
        return;
    }
    const std::string error = library::exportTracks(*library_, ids, *path, form_.pushpinHost());
    if (!error.empty()) {
        refuse(error);
        return;
    }
    tell("Exported " + std::to_string(ids.size()) + " track(s) to " + *path);
}

void LibraryPage::addChosenFiles() {
    form::FileDialogOptions options;
    options.filter =
        "Track files|" + files::trackFilePatterns(files::Formats::Read) + "|All files|*";
    addFiles(form_.dialogs.openFileNames(options));
}

void LibraryPage::addFiles(const std::vector<std::string>& files) {
    if (!library_ || files.empty() || !import_.start(path_, files, form_.process.timeZoneHours)) {
        return;
    }
    addFile_->setEnabled(false);
    tell("Adding files to the library: 0 of " + std::to_string(files.size()) + " done.");
}

void LibraryPage::importFinished(const ImportTally& tally) {
    addFile_->setEnabled(library_ != nullptr);
    std::string said = "Added " + std::to_string(tally.added) + " track(s) from " +
                       std::to_string(tally.files) + " file(s); " +
                       std::to_string(tally.duplicates) + " were already in the library" +
                       library::replacedText(tally.replaced, "; ") + ".";
    for (const std::string& problem : tally.problems) {
        said += "\n" + problem;
    }
    tell(said);
    refresh();
}

void LibraryPage::keepShownTracks(const library::TrackSource& source) {
    if (!library_) {
        return;
    }
    const library::ImportResult result =
        library::keepHeldTracks(*library_, source, form_.trackWorkspace, form_.gridTrackName,
                                form_.fileTrackPoints, form_.process);
    if (!result.error.empty()) {
        tell("The tracks were not added to the library: " + result.error);
        return;
    }
    tell("Added " + std::to_string(result.added) + " track(s) from " + source.name + "; " +
         std::to_string(result.duplicates) + " were already in the library" +
         library::replacedText(result.replaced, "; ") + ".");
    refresh();
}

void LibraryPage::keepDownload() {
    const bool off =
        form_.settings != nullptr && form_.settings->read(kLibraryAutoAddSetting) == "0";
    if (!off && form_.trackWorkspace.trackCount > 0) {
        keepShownTracks(library::downloadSource(form_.process));
    }
}

}  // namespace tramor::qt
