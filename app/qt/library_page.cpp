/*
 * Shows the track library as a page driven by a LibraryPresenter. The page has a status line with
 * a file chooser, date and name filters, a sortable table of tracks, per-period totals as a table
 * and bar chart, and action buttons. Widgets forward what the user does to the presenter. The
 * presenter calls back through changed with the Part to redraw, and show dispatches that to rows,
 * totals, status or buttons. All widgets are built before changed is set and start is called, so
 * the first callbacks find them in place.
 */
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
#include <functional>

#include "main_form_pages.h"
#include "qt/bindings.h"
#include "qt/conversions.h"

namespace tramor::qt {

namespace {

namespace captions = pages::library_captions;
using Part = pages::LibraryPresenter::Part;

// The role that holds what a column sorts by, and the one of a row's track ID.
constexpr int kSortRole = Qt::UserRole;
// The track ID is stored on the first item of each row.
constexpr int kIdRole = Qt::UserRole + 1;

QStandardItem* cell(const std::string& text, const pages::SortValue& order) {
    auto* item = new QStandardItem(qs(text));
    item->setEditable(false);
    // Numeric sort values sort as numbers and align right, so 9 comes before 10. Text sort values
    // sort as text, without case, through the proxy.
    if (const auto* number = std::get_if<double>(&order)) {
        item->setData(*number, kSortRole);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    } else {
        item->setData(qs(std::get<std::string>(order)), kSortRole);
    }
    return item;
}

// Converts any range of std::string, such as the presenter's headings.
QStringList texts(const auto& strings) {
    QStringList list;
    for (const std::string& text : strings) {
        list << qs(text);
    }
    return list;
}

std::optional<std::chrono::year_month_day> dayOf(const QCheckBox& bounded, const QDateEdit& field) {
    // An unchecked box means no bound on that side of the filter.
    if (!bounded.isChecked()) {
        return std::nullopt;
    }
    const QDate date = field.date();
    return std::chrono::year_month_day{std::chrono::year{date.year()},
                                       std::chrono::month{static_cast<unsigned>(date.month())},
                                       std::chrono::day{static_cast<unsigned>(date.day())}};
}

QPushButton* button(const char* text, const QString& name, QWidget* owner,
                    const std::function<void()>& act) {
    auto* pushed = new QPushButton(text);
    pushed->setObjectName(name);
    // Each click runs its action through guarded, with the page as owner.
    QObject::connect(pushed, &QPushButton::clicked, owner, [owner, act] { guarded(owner, act); });
    return pushed;
}

}  // namespace

// Wraps the main form in a MainFormHost and delegates to the other constructor.
LibraryPage::LibraryPage(TfmMain& form, QWidget* parent)
    : LibraryPage(std::make_unique<MainFormHost>(form), parent) {}

LibraryPage::LibraryPage(std::unique_ptr<pages::TrackHost> host, QWidget* parent)
    : QWidget(parent), host_(std::move(host)), presenter_(*host_, work_, imports_) {
    setObjectName("libraryPage");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    message_ = new QLabel;
    message_->setObjectName("libraryMessage");
    message_->setWordWrap(true);
    chooseFile_ = button(captions::kChooseFile, "libraryChooseFile", this,
                         [this] { presenter_.chooseLibraryFile(); });
    top->addWidget(message_, 1);
    top->addWidget(chooseFile_);
    layout->addLayout(top);
    layout->addWidget(buildFilters());
    auto* middle = new QHBoxLayout;
    middle->addWidget(buildTable(), 3);
    middle->addWidget(buildTotals(), 2);
    layout->addLayout(middle, 1);
    layout->addWidget(buildActions());
    presenter_.changed = [this](Part part) { show(part); };
    host_->watch(pages::HostChange::Units, [this] { presenter_.unitsChanged(); });
    presenter_.start();
}

QWidget* LibraryPage::buildFilters() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // A date bounds the list while its box is checked; editing the date checks it.
    const auto dateField = [this, layout](const char* caption, const QString& name,
                                          QCheckBox*& bounded) {
        bounded = new QCheckBox(caption);
        bounded->setObjectName(name + "On");
        // Both date fields start at today's date.
        auto* field = new QDateEdit(QDate::currentDate());
        field->setObjectName(name);
        field->setDisplayFormat("yyyy-MM-dd");
        field->setCalendarPopup(true);
        connect(bounded, &QCheckBox::toggled, this, [this] { filterChanged(); });
        connect(field, &QDateEdit::dateChanged, this, [this, bounded] {
            if (bounded->isChecked()) {
                filterChanged();
            } else {
                // Checking the box fires toggled, which updates the filter once, so this branch
                // does not call filterChanged itself.
                bounded->setChecked(true);
            }
        });
        layout->addWidget(bounded);
        layout->addWidget(field);
        return field;
    };
    from_ = dateField(captions::kFrom, "libraryFrom", fromOn_);
    to_ = dateField(captions::kTo, "libraryTo", toOn_);
    text_ = new QLineEdit;
    text_->setObjectName("libraryText");
    text_->setPlaceholderText(captions::kNameContains);
    text_->setClearButtonEnabled(true);
    connect(text_, &QLineEdit::textChanged, this, [this] { filterChanged(); });
    layout->addWidget(new QLabel(captions::kName));
    layout->addWidget(text_, 1);
    return row;
}

void LibraryPage::filterChanged() {
    // The filter holds the from day, the to day and the name text, with each day absent while its
    // box is unchecked.
    presenter_.setFilter(
        {dayOf(*fromOn_, *from_), dayOf(*toOn_, *to_), text_->text().toStdString()});
}

QWidget* LibraryPage::buildTable() {
    table_ = new QTableView;
    table_->setObjectName("libraryTracks");
    tracks_ = new QStandardItemModel(0, pages::kLibraryColumns, this);
    auto* sorted = new QSortFilterProxyModel(this);
    sorted->setSourceModel(tracks_);
    // The proxy sorts on the sort role rather than on the shown text.
    sorted->setSortRole(kSortRole);
    sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
    table_->setModel(sorted);
    table_->setSortingEnabled(true);
    table_->sortByColumn(pages::kDateColumn, Qt::DescendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(pages::kNameColumn, QHeaderView::Stretch);
    // A double click opens the selected rows, whichever cell was clicked.
    connect(table_, &QTableView::doubleClicked, this,
            [this] { guarded(this, [this] { presenter_.openTracks(selectedIds()); }); });
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showTrackMenu(at); });
    return table_;
}

void LibraryPage::showTrackMenu(const QPoint& at) {
    const QModelIndex index = table_->indexAt(at);
    // A click on empty space, or one while the actions are disabled, shows no menu.
    if (!presenter_.actionsEnabled() || !index.isValid()) {
        return;
    }
    // The menu acts on the tracks chosen; a right-click outside them chooses
    // the track under it alone.
    if (!table_->selectionModel()->isRowSelected(index.row(), {})) {
        table_->selectRow(index.row());
    }
    QMenu menu(table_);
    for (QPushButton* action : actions_) {
        // Each menu entry clicks the matching button, so the menu takes the same path and guard as
        // the buttons.
        connect(menu.addAction(action->text()), &QAction::triggered, action, &QPushButton::click);
    }
    // exec blocks until the menu closes, which is why the menu can live on the stack.
    menu.exec(table_->viewport()->mapToGlobal(at));
}

QWidget* LibraryPage::buildTotals() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* choice = new QHBoxLayout;
    period_ = new QComboBox;
    period_->setObjectName("libraryPeriod");
    for (const char* period : captions::kPeriods) {
        period_->addItem(period);
    }
    // The presenter's period is set before the signal is connected, so this does not call
    // setPeriod back.
    period_->setCurrentIndex(presenter_.period());
    connect(period_, &QComboBox::currentIndexChanged, this,
            [this](int period) { presenter_.setPeriod(period); });
    choice->addWidget(new QLabel(captions::kTotalsPer));
    choice->addWidget(period_);
    choice->addStretch(1);
    layout->addLayout(choice);
    totals_ = new QTableWidget(0, pages::kTotalColumns);
    totals_->setObjectName("libraryTotals");
    totals_->verticalHeader()->hide();
    totals_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    totals_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(totals_, 1);
    chart_ = new QCustomPlot;
    chart_->setObjectName("libraryChart");
    chart_->setMinimumHeight(160);
    // The plot owns this single bar plottable, which showTotals finds again as plottable 0.
    new QCPBars(chart_->xAxis, chart_->yAxis);
    layout->addWidget(chart_, 1);
    return box;
}

QWidget* LibraryPage::buildActions() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // actions_ holds open, rename, delete and export in that order, and the context menu lists
    // them the same way.
    actions_ = {button(captions::kOpen, "libraryOpen", this,
                       [this] { presenter_.openTracks(selectedIds()); }),
                button(captions::kRename, "libraryRename", this,
                       [this] { presenter_.renameTrack(selectedIds()); }),
                button(captions::kDelete, "libraryDelete", this,
                       [this] { presenter_.deleteTracks(selectedIds()); }),
                button(captions::kExport, "libraryExport", this,
                       [this] { presenter_.exportTracks(selectedIds()); })};
    for (QPushButton* action : actions_) {
        layout->addWidget(action);
    }
    layout->addStretch(1);
    addFile_ =
        button(captions::kAddFile, "libraryAddFile", this, [this] { presenter_.addChosenFiles(); });
    addShown_ = button(captions::kAddShown, "libraryAddShown", this,
                       [this] { presenter_.keepShownTracks(); });
    layout->addWidget(addFile_);
    layout->addWidget(addShown_);
    return row;
}

void LibraryPage::show(Part part) {
    switch (part) {
        case Part::Rows:
            showRows();
            break;
        case Part::Totals:
            showTotals();
            break;
        case Part::Status:
            message_->setText(qs(presenter_.status()));
            break;
        case Part::Actions:
            showActions();
            break;
    }
}

void LibraryPage::showActions() {
    // The file chooser is shown only while the presenter asks for it.
    chooseFile_->setVisible(presenter_.chooseFileShown());
    for (QPushButton* action : actions_) {
        action->setEnabled(presenter_.actionsEnabled());
    }
    // Adding files has its own switch, while adding the shown tracks follows the row actions.
    addFile_->setEnabled(presenter_.addFileEnabled());
    addShown_->setEnabled(presenter_.actionsEnabled());
}

QString LibraryPage::statusText() const {
    return message_->text();
}

void LibraryPage::showRows() {
    // The whole list is rebuilt on each change, and the proxy re-sorts the new rows by the current
    // sort column.
    tracks_->removeRows(0, tracks_->rowCount());
    tracks_->setHorizontalHeaderLabels(texts(presenter_.listHeadings()));
    for (const pages::LibraryRow& shown : presenter_.rows()) {
        QList<QStandardItem*> row;
        for (int column = 0; column < pages::kLibraryColumns; ++column) {
            const auto at = static_cast<std::size_t>(column);
            row << cell(shown.cells[at], shown.order[at]);
        }
        row.front()->setData(QVariant::fromValue(shown.id), kIdRole);
        tracks_->appendRow(row);
    }
    // Only the date column is fitted, since the name column stretches.
    table_->resizeColumnToContents(pages::kDateColumn);
}

void LibraryPage::showTotals() {
    // Setting the count to zero drops the old items before the new count is set.
    totals_->setRowCount(0);
    totals_->setHorizontalHeaderLabels(texts(presenter_.totalsHeadings()));
    const std::vector<pages::TotalRow> shown = presenter_.totals();
    // The cast relies on the bars added in buildTotals being the plot's only plottable.
    auto* bars = static_cast<QCPBars*>(chart_->plottable(0));
    QVector<double> keys;
    QVector<double> values;
    // A fresh text ticker on each redraw drops the previous period's labels.
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    totals_->setRowCount(static_cast<int>(shown.size()));
    for (int row = 0; row < static_cast<int>(shown.size()); ++row) {
        const pages::TotalRow& total = shown[static_cast<std::size_t>(row)];
        for (int column = 0; column < pages::kTotalColumns; ++column) {
            auto* item = new QTableWidgetItem(qs(total.cells[static_cast<std::size_t>(column)]));
            if (column > 0) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            totals_->setItem(row, column, item);
        }
        // Bar i stands at key i, with the distance of total i and a tick labelled with its first
        // cell.
        keys << row;
        values << total.distance;
        ticker->addTick(row, qs(total.cells[0]));
    }
    bars->setData(keys, values);
    chart_->xAxis->setTicker(ticker);
    // More than six bars get their labels rotated by 60 degrees.
    chart_->xAxis->setTickLabelRotation(keys.size() > 6 ? 60 : 0);
    chart_->yAxis->setLabel(qs(presenter_.chartUnit()));
    // rescaleAxes sets the height from the values, and the x range set next overrides its width.
    chart_->rescaleAxes();
    // The x range leaves a slot on each side: 3 bars at 0 to 2 get -1 to 3, and no bars get -1 to
    // 1.
    chart_->xAxis->setRange(-1, std::max<double>(keys.size(), 1));
    // Bars are kept standing on zero, whatever the rescale found.
    chart_->yAxis->setRangeLower(0);
    chart_->replot();
}

std::vector<std::int64_t> LibraryPage::selectedIds() const {
    std::vector<std::int64_t> ids;
    const QAbstractItemModel* shown = table_->model();
    // Rows are walked in the proxy's order, so the IDs come in the order shown.
    for (int row = 0; row < shown->rowCount(); ++row) {
        if (table_->selectionModel()->isRowSelected(row, {})) {
            ids.push_back(shown->index(row, pages::kDateColumn).data(kIdRole).toLongLong());
        }
    }
    return ids;
}

}  // namespace tramor::qt
