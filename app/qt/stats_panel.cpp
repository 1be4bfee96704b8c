/*
 * Builds the statistics box as a child of the point grid's parent and places it by hand to the
 * right of the grid, rather than through a layout, filling it from the stats presenter. The names
 * and values are made once and afterwards only retitled and shown or hidden. Each refresh goes
 * through a zero-interval single-shot timer, so host changes, heart-rate edits and the first fill
 * collapse into one showFigures call once the event loop runs. Event filters on the grid and its
 * parent place the box again whenever either moves or resizes.
 */
#include "qt/stats_panel.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "qt/conversions.h"

namespace tramor::qt {

namespace {

constexpr int kGap = 8;
constexpr int kThinMargin = 2;

}  // namespace

StatsPanel::StatsPanel(TfmMain& form, QWidget& pointGrid)
    : QGroupBox(pages::stats_captions::kTitle, pointGrid.parentWidget()),
      host_(form),
      presenter_(host_),
      pointGrid_(pointGrid) {
    setObjectName("statsPanel");
    addFigures();
    placeBesideGrid();
    // The page gives the width to fill, and the grid gives the left edge, top and height.
    pointGrid_.installEventFilter(this);
    parentWidget()->installEventFilter(this);
    refresh_.setSingleShot(true);
    refresh_.setInterval(0);
    connect(&refresh_, &QTimer::timeout, this, [this] { showFigures(); });
    for (const auto change : {pages::HostChange::ShownTrack, pages::HostChange::Units}) {
        host_.watch(change, [this] { refresh_.start(); });
    }
    // The first fill also waits for the event loop, after construction has finished.
    refresh_.start();
}

void StatsPanel::addFigures() {
    auto* figures = new QWidget;
    auto* grid = new QGridLayout(figures);
    grid->setContentsMargins(0, 0, kThinMargin, 0);
    // The values are right-aligned: only the widest name meets the widest value.
    grid->setHorizontalSpacing(kGap / 2);
    grid->setVerticalSpacing(0);
    for (int figure = 0; figure < pages::kStatsFigureCount; ++figure) {
        const auto at = static_cast<std::size_t>(figure);
        names_[at] = new QLabel(qs(presenter_.name(figure)));
        values_[at] = new QLabel(qs(presenter_.value(figure)));
        // Spaces are removed from the key, so a key such as "Avg speed" gives the object name
        // "statsAvgspeed".
        values_[at]->setObjectName("stats" + qs(pages::StatsPresenter::key(figure)).remove(' '));
        values_[at]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(names_[at], figure, 0);
        grid->addWidget(values_[at], figure, 1);
        for (QLabel* label : {names_[at], values_[at]}) {
            label->setToolTip(qs(pages::StatsPresenter::hint(figure)));
            label->setVisible(presenter_.shown(figure));
        }
    }
    // The heart-rate row comes right after the figures; the row below it takes all the spare
    // height, so the rows stay at the top.
    addMaximumHeartRate(*grid, pages::kStatsFigureCount);
    grid->setRowStretch(pages::kStatsFigureCount + 1, 1);
    scrollInBox(*figures);
}

void StatsPanel::scrollInBox(QWidget& figures) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName("statsScroll");
    // Tab goes from the point grid to the maximum heart rate, as before the box scrolled.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(&figures);
    auto* box = new QVBoxLayout(this);
    // The scroll bar takes the side margins rather than the figures' width.
    const QMargins margins = box->contentsMargins();
    box->setContentsMargins(kThinMargin, margins.top(), 0, margins.bottom());
    box->addWidget(scroll);
}

void StatsPanel::addMaximumHeartRate(QGridLayout& grid, int row) {
    maxHeartRate_ = new QSpinBox;
    maxHeartRate_->setObjectName("statsMaxHeartRate");
    maxHeartRate_->setRange(pages::StatsPresenter::kLowestMaxHeartRate,
                            pages::StatsPresenter::kHighestMaxHeartRate);
    maxHeartRate_->setSuffix(pages::stats_captions::kBeatsSuffix);
    maxHeartRate_->setValue(presenter_.maxHeartRate());
    grid.addWidget(new QLabel(pages::stats_captions::kMaxHeartRate), row, 0);
    grid.addWidget(maxHeartRate_, row, 1);
    // The new maximum goes to the presenter at once; the figures follow on the timer together with
    // any other pending change.
    connect(maxHeartRate_, &QSpinBox::valueChanged, this, [this](int beatsPerMinute) {
        presenter_.setMaxHeartRate(beatsPerMinute);
        refresh_.start();
    });
}

bool StatsPanel::eventFilter(QObject* watched, QEvent* event) {
    // The page takes its size after the grid has its place.
    if ((watched == &pointGrid_ || watched == parentWidget()) &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        placeBesideGrid();
    }
    // The base filter decides whether the event goes on, so the grid and page still get their
    // moves and resizes.
    return QGroupBox::eventFilter(watched, event);
}

void StatsPanel::placeBesideGrid() {
    const QRect grid = pointGrid_.geometry();
    // QRect::right is inclusive, so adding 1 gives the first pixel past the grid. For example, a
    // grid at x 10 with width 300 has a right edge of 309, so the box starts at 318; in a page 800
    // wide, it is 800 - 318 - 8 = 474 wide.
    const int left = grid.right() + 1 + kGap;
    setGeometry(left, grid.top(), parentWidget()->width() - left - kGap, grid.height());
}

void StatsPanel::showFigures() {
    // The presenter recomputes before any label reads its names, values or visibility.
    presenter_.refresh();
    for (int figure = 0; figure < pages::kStatsFigureCount; ++figure) {
        const auto at = static_cast<std::size_t>(figure);
        names_[at]->setText(qs(presenter_.name(figure)));
        values_[at]->setText(qs(presenter_.value(figure)));
        names_[at]->setVisible(presenter_.shown(figure));
        values_[at]->setVisible(presenter_.shown(figure));
    }
}

}  // namespace tramor::qt
