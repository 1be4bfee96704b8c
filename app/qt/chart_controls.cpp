#include "qt/chart_controls.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tramor::qt {

namespace {

constexpr int kGap = 16;

}  // namespace

ChartControls::ChartControls(QWidget& after, QWidget* parent)
    : QWidget(parent), after_(after), axis_(new QComboBox(this)) {
    setObjectName("chartControls");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel("X axis", this);
    label->setBuddy(axis_);
    axis_->setObjectName("chartXAxis");
    // In the order of ChartX.
    axis_->addItems({"Time of day", "Elapsed time", "Distance"});
    auto* save = new QPushButton("Save chart...", this);
    save->setObjectName("btnSaveChart");
    row->addWidget(label);
    row->addWidget(axis_);
    row->addSpacing(kGap);
    row->addWidget(save);
    connect(axis_, &QComboBox::currentIndexChanged, this,
            [this](int index) { emit xChosen(static_cast<ChartX>(index)); });
    connect(save, &QPushButton::clicked, this, &ChartControls::saveChosen);
    after_.installEventFilter(this);
    placeAfter();
}

bool ChartControls::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &after_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        placeAfter();
    }
    return QWidget::eventFilter(watched, event);
}

void ChartControls::placeAfter() {
    const QRect box = after_.geometry();
    const QSize size = sizeHint();
    setGeometry(box.right() + 1 + kGap, box.center().y() - size.height() / 2, size.width(),
                size.height());
}

}  // namespace tramor::qt
